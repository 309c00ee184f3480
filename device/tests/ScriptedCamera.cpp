#include "device/tests/ScriptedCamera.h"

#include "device/src/Ffmpeg.h"
#include "device/src/Text.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace selvik
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int nVideoType = 96;
constexpr int nMetadataType = 107;
constexpr std::uint32_t videoStart = 0xFFFFF000; // wraps around soon
constexpr auto pictureInterval = std::chrono::milliseconds(40);

#ifdef _WIN32
using NativeSocket = SOCKET;
void closeNative(NativeSocket handle)
{
    closesocket(handle);
}
void startSockets()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}
constexpr int sendFlags = 0;
#else
using NativeSocket = int;
void closeNative(NativeSocket handle)
{
    close(handle);
}
void startSockets() {}
constexpr int sendFlags = MSG_NOSIGNAL;
#endif

bool isReadable(NativeSocket handle, std::chrono::milliseconds duration)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(handle, &set);
    timeval time = {};
    time.tv_usec = static_cast<decltype(time.tv_usec)>(std::max<long long>(0, duration.count()) * 1000);
    return select(static_cast<int>(handle) + 1, &set, nullptr, nullptr, &time) > 0;
}

sockaddr_in loopback(unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

/** The clip's pictures with start codes, in the order of decoding; parameter sets lead each key picture. */
std::vector<Bytes> readPictures(const std::string &clip, bool &bH265)
{
    const char *pMedia = std::getenv("PELLORA_TEST_MEDIA");
    const std::string path = std::string(pMedia != nullptr ? pMedia : "build/media") + "/" + clip;
    AVFormatContext *pFormat = nullptr;
    if (avformat_open_input(&pFormat, path.c_str(), nullptr, nullptr) < 0) {
        throw std::runtime_error("no clip " + path + "; tests/media/make-media.sh makes it");
    }
    const FormatPtr format(pFormat);
    const int nStream = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    bH265 = pFormat->streams[nStream]->codecpar->codec_id == AV_CODEC_ID_HEVC;
    AVBSFContext *pFilter = nullptr;
    av_bsf_alloc(av_bsf_get_by_name(bH265 ? "hevc_mp4toannexb" : "h264_mp4toannexb"), &pFilter);
    avcodec_parameters_copy(pFilter->par_in, pFormat->streams[nStream]->codecpar);
    av_bsf_init(pFilter);
    std::vector<Bytes> pictures;
    const PacketPtr packet(av_packet_alloc());
    while (av_read_frame(pFormat, packet.get()) >= 0) {
        if (packet->stream_index == nStream && av_bsf_send_packet(pFilter, packet.get()) >= 0) {
            while (av_bsf_receive_packet(pFilter, packet.get()) >= 0) {
                pictures.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet.get());
            }
        }
        av_packet_unref(packet.get());
    }
    av_bsf_free(&pFilter);
    return pictures;
}

std::vector<Bytes> unitsOf(const Bytes &picture)
{
    std::vector<Bytes> units;
    std::size_t begin = picture.size();
    for (std::size_t i = 0; i + 3 <= picture.size(); ++i) {
        if (picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1) {
            if (begin < i) {
                std::size_t end = i;
                while (end > begin && picture[end - 1] == 0) {
                    --end;
                }
                units.emplace_back(picture.begin() + static_cast<std::ptrdiff_t>(begin),
                                   picture.begin() + static_cast<std::ptrdiff_t>(end));
            }
            begin = i + 3;
        }
    }
    units.emplace_back(picture.begin() + static_cast<std::ptrdiff_t>(std::min(begin, picture.size())), picture.end());
    return units;
}

std::string hashHex(bool bSha256, const std::string &text)
{
    AVHashContext *pContext = nullptr;
    av_hash_alloc(&pContext, bSha256 ? "SHA256" : "MD5");
    av_hash_init(pContext);
    av_hash_update(pContext, reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    char result[2 * AV_HASH_MAX_SIZE + 1] = {};
    av_hash_final_hex(pContext, reinterpret_cast<std::uint8_t *>(result), sizeof result);
    av_hash_freep(&pContext);
    return result;
}

std::string field(const std::string &text, const std::string &name)
{
    const std::size_t at = text.find(name + "=\"");
    const std::size_t begin = at + name.size() + 2;
    return at == std::string::npos ? std::string() : text.substr(begin, text.find('"', begin) - begin);
}

std::string headerOf(const std::string &request, const std::string &name)
{
    for (const std::string &line : lines(request)) {
        if (startsWith(lowerCase(line), lowerCase(name) + ":")) {
            return trimmed(line.substr(name.size() + 1));
        }
    }
    return {};
}

} // namespace

/** One connection to the camera. */
class ScriptedCamera::Session
{
public:
    Session(ScriptedCamera &camera, NativeSocket socket)
        : m_camera(camera), m_script(camera.m_script), m_socket(socket), m_datagrams(::socket(AF_INET, SOCK_DGRAM, 0))
    {
    }
    ~Session()
    {
        closeNative(m_socket);
        closeNative(m_datagrams);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void run()
    {
        while (!m_camera.m_bStop && !m_bEnd) {
            const auto wait = m_bPlaying
                                  ? std::chrono::duration_cast<std::chrono::milliseconds>(m_nextPicture - Clock::now())
                                  : std::chrono::milliseconds(20);
            if (isReadable(m_socket, std::min(wait, std::chrono::milliseconds(20))) && !readRequests()) {
                return;
            }
            if (m_bPlaying && !m_bFrozen && Clock::now() >= m_nextPicture) {
                sendPicture();
                m_nextPicture += pictureInterval;
            }
            if (m_script.bShortTimeout && m_bPlaying && Clock::now() - m_lastRequest > std::chrono::seconds(2)) {
                return;
            }
        }
    }

private:
    [[nodiscard]] bool readRequests()
    {
        char buffer[4096];
        const auto received = recv(m_socket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            return false;
        }
        if (m_bFrozen || m_script.bAcceptsAndSaysNothing) {
            return true;
        }
        m_input.append(buffer, static_cast<std::size_t>(received));
        for (;;) {
            if (!m_input.empty() && m_input[0] == '$') {
                const std::size_t size =
                    m_input.size() < 4 ? 0 : read16(reinterpret_cast<const std::uint8_t *>(m_input.data()) + 2);
                if (m_input.size() < 4 || m_input.size() < 4 + size) {
                    return true;
                }
                m_input.erase(0, 4 + size);
                continue;
            }
            const std::size_t end = m_input.find("\r\n\r\n");
            if (end == std::string::npos) {
                return true;
            }
            const std::string request = m_input.substr(0, end + 4);
            m_input.erase(0, end + 4);
            m_lastRequest = Clock::now();
            handle(request);
        }
    }

    [[nodiscard]] bool isAllowed(const std::string &method, const std::string &url, const std::string &request) const
    {
        static const std::string user = "viewer";
        static const std::string password = "s3cret/&@";
        const std::string authorization = headerOf(request, "Authorization");
        switch (m_script.credentials) {
        case Script::Credentials::None:
            return true;
        case Script::Credentials::Basic:
            return authorization == "Basic dmlld2VyOnMzY3JldC8mQA==";
        default:
            break;
        }
        const bool bSha256 = m_script.credentials == Script::Credentials::DigestSha256;
        const std::string first = hashHex(bSha256, user + ":cameras:" + password);
        const std::string second = hashHex(bSha256, method + ":" + url);
        const std::size_t count = authorization.find("nc=");
        const std::string middle = bSha256 && count != std::string::npos ? authorization.substr(count + 3, 8) + ":" +
                                                                               field(authorization, "cnonce") + ":auth:"
                                                                         : std::string();
        return field(authorization, "uri") == url &&
               field(authorization, "response") == hashHex(bSha256, first + ":abc123:" + middle + second);
    }

    [[nodiscard]] std::string question() const
    {
        switch (m_script.credentials) {
        case Script::Credentials::Basic:
            return "WWW-Authenticate: Basic realm=\"cameras\"\r\n";
        case Script::Credentials::DigestSha256:
            return "WWW-Authenticate: Digest realm=\"cameras\", nonce=\"abc123\", algorithm=SHA-256, qop=\"auth\"\r\n";
        default:
            return "WWW-Authenticate: Digest realm=\"cameras\", nonce=\"abc123\"\r\n"
                   "WWW-Authenticate: Basic realm=\"cameras\"\r\n";
        }
    }

    void handle(const std::string &request)
    {
        const std::string method = request.substr(0, request.find(' '));
        const std::size_t urlBegin = method.size() + 1;
        const std::string url = request.substr(urlBegin, request.find(' ', urlBegin) - urlBegin);
        m_camera.note(method);
        m_sequence = headerOf(request, "CSeq");
        if (method != "OPTIONS" && !isAllowed(method, url, request)) {
            answer(401, question());
        } else if (method == "OPTIONS") {
            answer(m_script.bOptionsUnknown ? 501 : 200,
                   "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n");
        } else if (method == "DESCRIBE") {
            describe();
        } else if (method == "SETUP") {
            setUp(url, request);
        } else if (method == "PLAY") {
            play();
        } else if (method == "GET_PARAMETER") {
            answer(m_script.bKeepAliveUnknown ? 501 : 200, {});
        } else if (method == "TEARDOWN") {
            answer(200, {});
            m_bEnd = true;
        }
    }

    void answer(int nStatus, const std::string &headers, const std::string &body = {})
    {
        std::string text =
            "RTSP/1.0 " + std::to_string(nStatus) + " Whatever\r\nCSeq: " + m_sequence + "\r\n" + headers;
        if (!body.empty()) {
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        text += "\r\n" + body;
        if (m_script.bLooseHeaders) {
            text.replace(text.find("CSeq:"), 5, "cSEQ :  ");
        }
        if (m_script.bBareLineEnds) {
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            const std::size_t at = text.find("Content-Length");
            if (at != std::string::npos) {
                const std::size_t bodySize = text.size() - text.find("\n\n") - 2;
                text.replace(at, text.find('\n', at) - at, "Content-Length: " + std::to_string(bodySize));
            }
        }
        write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    }

    void describe()
    {
        if (m_script.bRedirectsInCircles) {
            answer(302, "Location: " + m_camera.url() + "\r\n");
            return;
        }
        if (m_script.nDescribeStatus != 200) {
            answer(m_script.nDescribeStatus, {});
            return;
        }
        const std::string base = m_camera.url() + "/";
        const std::string prefix = m_script.bAbsoluteControls ? base : std::string();
        const std::string name = m_camera.m_bH265 ? "H265" : "H264";
        std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Camera\r\nt=0 0\r\na=control:*\r\n"
                          "m=video 0 RTP/AVP 96\r\na=rtpmap:96 " +
                          name + "/90000\r\na=control:" + prefix + "track0\r\n";
        if (m_script.bBrokenParameters) {
            sdp += "a=fmtp:96 packetization-mode=;sprop-parameter-sets=%%%,;=;profile-level-id=XYZ\r\n";
        } else if (!m_camera.m_bH265) {
            sdp += "a=fmtp:96 packetization-mode=1\r\n";
        }
        if (m_script.bSound) {
            sdp += "m=audio 0 RTP/AVP 8\r\na=control:" + prefix + "track1\r\n";
        }
        if (m_script.bMetadata) {
            sdp += "m=application 0 RTP/AVP 107\r\na=rtpmap:107 vnd.onvif.metadata/90000\r\na=control:" + prefix +
                   "track2\r\n";
        }
        std::string headers;
        if (!m_script.bNoContentType) {
            headers += "Content-Type: application/sdp\r\n";
        }
        if (!m_script.bNoContentBase) {
            headers += "Content-Base: " + base + (m_script.bLooseHeaders ? "  " : "") + "\r\n";
        }
        answer(200, headers, sdp);
    }

    void setUp(const std::string &url, const std::string &request)
    {
        const std::string transport = headerOf(request, "Transport");
        const bool bDatagrams = transport.find("client_port=") != std::string::npos;
        const int nTrack = url.back() - '0';
        if (nTrack < 0 || nTrack > 2 || url.find("/live/track") == std::string::npos) {
            answer(404, {});
            return;
        }
        if (m_script.bDatagramsOnly && !bDatagrams) {
            answer(461, {});
            return;
        }
        Track &track = m_tracks[nTrack];
        track.bUsed = true;
        std::string reply;
        if (bDatagrams) {
            track.nPort = static_cast<unsigned short>(leadingNumber(transport.substr(transport.find("port=") + 5)));
            reply = "RTP/AVP;unicast;client_port=" + std::to_string(track.nPort) + "-" +
                    std::to_string(track.nPort + 1) + ";server_port=6970-6971";
        } else {
            track.nChannel = leadingNumber(transport.substr(transport.find("interleaved=") + 12));
            track.nChannel += m_script.bChangesChannels ? 10 : 0;
            reply = "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(track.nChannel) + "-" +
                    std::to_string(track.nChannel + 1);
        }
        m_nSession += m_script.bChangesSession || m_nSession == 0 ? 1 : 0;
        answer(200, "Session: S" + std::to_string(m_nSession) + (m_script.bShortTimeout ? ";timeout=2" : "") +
                        (m_script.bLooseHeaders ? "; " : "") + "\r\nTransport: " + reply +
                        (m_script.bLooseHeaders ? ";" : "") + "\r\n");
    }

    void play()
    {
        m_bPlaying = true;
        m_nextPicture = Clock::now();
        if (m_script.bDataBeforePlayAnswer) {
            sendPicture();
        }
        answer(200, "RTP-Info: url=nonsense;;seq=;rtptime=abc\r\n");
    }

    void sendPicture()
    {
        const Bytes &picture = m_camera.m_pictures[m_nPicture % m_camera.m_pictures.size()];
        const auto nTime = static_cast<std::uint32_t>(videoStart + 3600 * m_nPicture);
        if (m_script.bReports && m_nPicture % 5 == 0) {
            sendReport(m_tracks[0], nTime);
        }
        std::vector<Bytes> payloads;
        std::vector<Bytes> units = unitsOf(picture);
        for (std::size_t i = 0; i < units.size(); ++i) {
            packetise(units[i], payloads);
        }
        for (std::size_t i = 0; i < payloads.size() && !m_bEnd; ++i) {
            const bool bLast = i + 1 == payloads.size();
            const int nKind = payloads[i][0] & 0x1F;
            const bool bSets = m_script.bCloseTogether && (nKind == 7 || nKind == 8);
            const bool bMarker = !m_script.bNoMarker && (bLast || m_script.bMarkerEverywhere || bSets);
            if (bLast && m_script.nClosesAfter > 0 && m_nPicture == static_cast<std::size_t>(m_script.nClosesAfter)) {
                m_bEnd = true;
                return;
            }
            sendRtp(m_tracks[0], m_script.bOtherPayloadType ? 100 : nVideoType, nTime, bMarker, payloads[i]);
        }
        if (m_script.bSound && m_tracks[1].bUsed) {
            sendRtp(m_tracks[1], 8, static_cast<std::uint32_t>(320 * m_nPicture), m_nPicture == 0, Bytes(320, 0xD5));
        }
        if (m_script.bMetadata && m_tracks[2].bUsed) {
            const std::string document = "<tt:MetadataStream n=\"" + std::to_string(m_nPicture) + "\"/>";
            sendRtp(m_tracks[2], nMetadataType, nTime, false, Bytes(document.begin(), document.begin() + 10));
            sendRtp(m_tracks[2], nMetadataType, nTime, true, Bytes(document.begin() + 10, document.end()));
        }
        if (m_script.bForeignChannels) {
            interleave(77, Bytes(33, '$'));
        }
        if (m_script.bGarbageBetween) {
            static const std::string garbage = "\r\n$noise$$ RTSQ ....";
            write(reinterpret_cast<const std::uint8_t *>(garbage.data()), garbage.size());
        }
        ++m_nPicture;
        if (m_script.nFreezesAfter > 0 && m_nPicture >= static_cast<std::size_t>(m_script.nFreezesAfter)) {
            m_bFrozen = true;
        }
    }

    /** One unit as packets of at most 1400 bytes. */
    void packetise(const Bytes &unit, std::vector<Bytes> &payloads) const
    {
        constexpr std::size_t most = 1400;
        if (m_script.bStartCodesInside) {
            Bytes payload = {0, 0, 0, 1};
            payload.insert(payload.end(), unit.begin(), unit.end());
            payloads.push_back(std::move(payload));
            return;
        }
        if (unit.size() <= most) {
            payloads.push_back(unit);
            return;
        }
        const std::size_t head = m_camera.m_bH265 ? 2 : 1;
        for (std::size_t at = head; at < unit.size(); at += most) {
            const std::size_t end = std::min(unit.size(), at + most);
            const int nFlags = (at == head ? 0x80 : 0) | (end == unit.size() ? 0x40 : 0);
            Bytes payload;
            if (m_camera.m_bH265) {
                payload = {static_cast<std::uint8_t>((unit[0] & 0x81) | (49 << 1)), unit[1],
                           static_cast<std::uint8_t>(nFlags | ((unit[0] >> 1) & 0x3F))};
            } else {
                payload = {static_cast<std::uint8_t>((unit[0] & 0xE0) | 28),
                           static_cast<std::uint8_t>(nFlags | (unit[0] & 0x1F))};
            }
            payload.insert(payload.end(), unit.begin() + static_cast<std::ptrdiff_t>(at),
                           unit.begin() + static_cast<std::ptrdiff_t>(end));
            payloads.push_back(std::move(payload));
        }
    }

    struct Track {
        bool bUsed = false;
        int nChannel = 0;
        unsigned short nPort = 0;
        std::uint16_t nSequence = 65530; // wraps around soon
    };

    void sendRtp(Track &track, int nType, std::uint32_t time, bool bMarker, const Bytes &payload)
    {
        Bytes packet(12);
        packet[0] = 0x80;
        packet[1] = static_cast<std::uint8_t>(nType | (bMarker ? 0x80 : 0));
        packet[2] = static_cast<std::uint8_t>(track.nSequence >> 8);
        packet[3] = static_cast<std::uint8_t>(track.nSequence);
        ++track.nSequence;
        write32(&packet[4], time);
        write32(&packet[8], 0x1234);
        packet.insert(packet.end(), payload.begin(), payload.end());
        if (m_script.nLosesEvery > 0 && ++m_nPackets % m_script.nLosesEvery == 0) {
            return;
        }
        if (track.nPort == 0) {
            interleave(track.nChannel, packet);
        } else if (m_script.bReordersDatagrams && m_heldBack.empty()) {
            m_heldBack = packet;
        } else {
            sendDatagram(track.nPort, packet);
            if (!m_heldBack.empty()) {
                sendDatagram(track.nPort, m_heldBack);
                m_heldBack.clear();
            }
        }
    }

    void sendDatagram(unsigned short port, const Bytes &packet)
    {
        const sockaddr_in address = loopback(port);
        sendto(m_datagrams, reinterpret_cast<const char *>(packet.data()), static_cast<int>(packet.size()), sendFlags,
               reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }

    void sendReport(const Track &track, std::uint32_t time)
    {
        // 2001-09-09 01:46:40 UTC plus the stream's own time.
        const std::uint64_t nMilliseconds = 40 * m_nPicture;
        Bytes report(28);
        report[0] = 0x80;
        report[1] = 200;
        report[3] = 6;
        write32(&report[4], 0x1234);
        write32(&report[8], static_cast<std::uint32_t>(2208988800U + 1000000000U + nMilliseconds / 1000));
        write32(&report[12], static_cast<std::uint32_t>(((nMilliseconds % 1000) << 32) / 1000));
        write32(&report[16], time);
        if (track.nPort == 0) {
            interleave(track.nChannel + 1, report);
        } else {
            sendDatagram(static_cast<unsigned short>(track.nPort + 1), report);
        }
    }

    void interleave(int nChannel, const Bytes &packet)
    {
        Bytes framed = {'$', static_cast<std::uint8_t>(nChannel), static_cast<std::uint8_t>(packet.size() >> 8),
                        static_cast<std::uint8_t>(packet.size())};
        framed.insert(framed.end(), packet.begin(), packet.end());
        write(framed.data(), framed.size());
    }

    void write(const std::uint8_t *pData, std::size_t size)
    {
        while (size > 0) {
            const auto sent = send(m_socket, reinterpret_cast<const char *>(pData), static_cast<int>(size), sendFlags);
            if (sent <= 0) {
                m_bEnd = true;
                return;
            }
            pData += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }

    ScriptedCamera &m_camera;
    const Script &m_script;
    NativeSocket m_socket;
    NativeSocket m_datagrams;
    std::string m_input;
    std::string m_sequence;
    Track m_tracks[3];
    int m_nSession = 0;
    int m_nPackets = 0;
    bool m_bPlaying = false;
    bool m_bFrozen = false;
    bool m_bEnd = false;
    std::size_t m_nPicture = 0;
    Bytes m_heldBack;
    Clock::time_point m_nextPicture;
    Clock::time_point m_lastRequest = Clock::now();
};

ScriptedCamera::ScriptedCamera(Script script, unsigned short port)
    : m_script(std::move(script)), m_pictures(readPictures(m_script.clip, m_bH265))
{
    startSockets();
    const NativeSocket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    sockaddr_in address = loopback(port);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), size) != 0 || listen(listener, 16) != 0) {
        throw std::runtime_error("the camera's port is taken");
    }
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_nPort = ntohs(address.sin_port);
    m_listener = static_cast<long long>(listener);
    m_acceptor = std::thread(&ScriptedCamera::acceptConnections, this);
}

ScriptedCamera::~ScriptedCamera()
{
    m_bStop = true;
    m_acceptor.join();
    closeNative(static_cast<NativeSocket>(m_listener));
}

void ScriptedCamera::acceptConnections()
{
    const auto listener = static_cast<NativeSocket>(m_listener);
    std::vector<std::thread> sessions;
    while (!m_bStop) {
        if (!isReadable(listener, std::chrono::milliseconds(20))) {
            continue;
        }
        const NativeSocket socket = accept(listener, nullptr, nullptr);
        ++m_nConnections;
        ++m_nOpen;
        sessions.emplace_back([this, socket] {
            {
                Session session(*this, socket);
                session.run();
            }
            --m_nOpen;
        });
    }
    for (std::thread &session : sessions) {
        session.join();
    }
}

void ScriptedCamera::note(const std::string &method)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_methods.push_back(method);
}

int ScriptedCamera::requests(const std::string &method) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count(m_methods.begin(), m_methods.end(), method));
}

} // namespace selvik
