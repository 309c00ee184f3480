#include "device/tests/CameraSession.h"

#include "device/src/Ffmpeg.h"
#include "device/src/Text.h"

#include <algorithm>

namespace selvik
{

namespace
{

constexpr Milliseconds kPictureInterval{40};
constexpr Milliseconds kIdleWait{1000};

/** Whether a number of pictures from the script has been reached; 0 never is. */
bool isReached(int nLimit, std::size_t nPictures)
{
    return nLimit > 0 && nPictures >= static_cast<std::size_t>(nLimit);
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

/** An even port that nobody has. */
unsigned short freeMulticastPort()
{
    for (;;) {
        const TestSocket socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        (void)bind(socket, reinterpret_cast<const sockaddr *>(&address), size);
        getsockname(socket, reinterpret_cast<sockaddr *>(&address), &size);
        closeSocket(socket);
        if (ntohs(address.sin_port) % 2 == 0) {
            return ntohs(address.sin_port);
        }
    }
}

} // namespace

CameraSession::CameraSession(CameraPlace place, TestSocket socket)
    : m_place(std::move(place)),
      m_script(m_place.script),
      m_socket(socket),
      m_sender(m_script, m_place.clip, socket),
      m_lastRequest(m_place.time.now())
{
}

CameraSession::~CameraSession()
{
    closeSocket(m_socket);
}

bool CameraSession::isFrozen() const
{
    return isReached(m_script.nFreezesAfter, m_sender.pictures());
}

void CameraSession::run()
{
    while (!m_place.stop && !m_bEnd && !m_sender.isOver()) {
        const bool bTornDown = isReached(m_script.nTearsDownAfter, m_sender.pictures());
        if (bTornDown && m_bPlaying) {
            static const std::string text = "TEARDOWN * RTSP/1.0\r\nCSeq: 1\r\n\r\n";
            m_sender.write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
            m_bPlaying = false;
        }
        const bool bSends = m_bPlaying && !isFrozen() && !isReached(m_script.nPausesAfter, m_sender.pictures());
        const auto now = m_place.time.now();
        const auto left = std::chrono::ceil<Milliseconds>(m_nextPicture - now);
        const Milliseconds wait = bSends ? std::clamp(left, Milliseconds(0), kIdleWait) : kIdleWait;
        if (waitReadable(m_place.time, m_place.stop, m_socket, wait) && !readRequests()) {
            return;
        }
        if (bSends && m_place.time.now() >= m_nextPicture) {
            m_sender.sendPicture();
            m_nextPicture += kPictureInterval;
            if (m_script.bAsksItself) {
                askClient();
            }
        }
        const auto silence = m_place.time.now() - m_lastRequest;
        if (m_script.nTimeout > 0 && m_bPlaying && silence > std::chrono::seconds(m_script.nTimeout)) {
            return;
        }
    }
}

bool CameraSession::readRequests()
{
    char buffer[4096];
    const auto received = recv(m_socket, buffer, sizeof buffer, 0);
    if (received <= 0) {
        return false;
    }
    if (isFrozen() || m_script.bAcceptsAndSaysNothing) {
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
        m_lastRequest = m_place.time.now();
        if (startsWith(request, "RTSP/")) {
            handleAnswer(request);
        } else if (!m_bEnd) {
            handle(request);
        }
    }
}

bool CameraSession::isAllowed(const std::string &method, const std::string &url, const std::string &request) const
{
    const std::string authorization = headerOf(request, "Authorization");
    if (!authorization.empty()) {
        m_place.note(authorization.substr(0, authorization.find(' ')));
    }
    switch (m_script.credentials) {
    case Script::Credentials::None:
        return true;
    case Script::Credentials::Basic:
        return authorization == "Basic dmlld2VyOnMzY3JldC8mQA==";
    default:
        break;
    }
    const std::string expected = expectedDigest(method, url, authorization);
    return !expected.empty() && field(authorization, "uri") == url && field(authorization, "response") == expected;
}

std::string CameraSession::expectedDigest(const std::string &method, const std::string &url,
                                          const std::string &authorization) const
{
    const Script::Credentials kind = m_script.credentials;
    const bool bSha256 = kind == Script::Credentials::DigestSha256 || kind == Script::Credentials::DigestSha256Session;
    const std::string nonce = "abc" + std::to_string(m_place.memory.nonce);
    if (field(authorization, "nonce") != nonce) {
        return {};
    }
    const auto plain = [&](const std::string &name) {
        const std::size_t at = authorization.find(name + "=");
        const std::size_t begin = at + name.size() + 1;
        return at == std::string::npos ? std::string()
                                       : authorization.substr(begin, authorization.find(',', begin) - begin);
    };
    const std::string client = field(authorization, "cnonce");
    std::string first = hashHex(bSha256, "viewer:cameras:s3cret/&@");
    if (kind == Script::Credentials::DigestMd5Session || kind == Script::Credentials::DigestSha256Session) {
        first = hashHex(bSha256, first + ":" + nonce + ":" + client);
    }
    std::string quality;
    std::string second = method + ":" + url;
    if (kind == Script::Credentials::DigestBody) {
        quality = "auth-int";
        second += ":" + hashHex(bSha256, {});
    } else if (kind != Script::Credentials::DigestMd5 && kind != Script::Credentials::DigestMd5Session) {
        quality = "auth";
    }
    const std::string middle = quality.empty() ? std::string() : plain("nc") + ":" + client + ":" + plain("qop") + ":";
    return plain("qop") != quality ? "another quality"
                                   : hashHex(bSha256, first + ":" + nonce + ":" + middle + hashHex(bSha256, second));
}

std::string CameraSession::digestQuestion() const
{
    std::string digest = "Digest realm=\"cameras\", nonce=\"abc" + std::to_string(m_place.memory.nonce) + "\"";
    switch (m_script.credentials) {
    case Script::Credentials::DigestSha256:
        return digest + ", algorithm=SHA-256, qop=\"auth\"";
    case Script::Credentials::DigestMd5Session:
        return digest + ", algorithm=MD5-sess";
    case Script::Credentials::DigestSha256Session:
        return digest + ", algorithm=SHA-256-sess, qop=\"auth\"";
    case Script::Credentials::DigestBody:
        return digest + ", qop=\"auth-int\"";
    case Script::Credentials::DigestAnyQuality:
        return digest + ", qop=\"auth-int,auth\"";
    default:
        return digest;
    }
}

std::string CameraSession::question() const
{
    const std::string basic = "Basic realm=\"cameras\"";
    if (m_script.credentials == Script::Credentials::Basic) {
        return "WWW-Authenticate: " + basic + "\r\n";
    }
    if (m_script.bOneLine) {
        return "WWW-Authenticate: " + basic + ", " + digestQuestion() + "\r\n";
    }
    return "WWW-Authenticate: " + digestQuestion() + "\r\nWWW-Authenticate: " + basic + "\r\n";
}

bool CameraSession::isTurnedAway(const std::string &method, const std::string &url, const std::string &request)
{
    if (method != "OPTIONS" && !isAllowed(method, url, request)) {
        ++m_place.memory.nonce;
        answer(401, question());
        m_bEnd = m_script.bClosesAfterQuestion;
        return true;
    }
    m_place.memory.nonce += m_script.bNewNonces ? 1 : 0;
    if (method == m_script.redirects && !m_place.memory.redirected.exchange(true)) {
        answer(302, "Location: " + m_script.location + "\r\n");
        return true;
    }
    return false;
}

void CameraSession::handle(const std::string &request)
{
    const std::string method = request.substr(0, request.find(' '));
    const std::size_t urlBegin = method.size() + 1;
    const std::string url = request.substr(urlBegin, request.find(' ', urlBegin) - urlBegin);
    m_place.note(method);
    m_sequence = headerOf(request, "CSeq");
    if (isTurnedAway(method, url, request)) {
        return;
    }
    if (method == "OPTIONS") {
        answer(m_script.bOptionsUnknown ? 501 : 200,
               "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, " + m_script.methods + "\r\n");
    } else if (method == "DESCRIBE") {
        describe();
    } else if (method == "SETUP") {
        setUp(url, request);
    } else if (method == "PLAY") {
        play();
    } else if (method == "GET_PARAMETER" || method == "SET_PARAMETER") {
        answer(m_script.bKeepAliveUnknown ? m_script.nKeepAliveStatus : 200, {});
    } else if (method == "TEARDOWN") {
        answer(200, {});
        m_bEnd = true;
    }
}

void CameraSession::askClient()
{
    static const char *const methods[] = {"OPTIONS", "SET_PARAMETER", "ANNOUNCE", "GET_PARAMETER", "NONSENSE"};
    constexpr int kBorne = 20;
    if (m_nAsked > m_nAnswered + kBorne) {
        m_bEnd = true;
        return;
    }
    const std::string method = methods[m_nAsked % 5];
    std::string text = method + " " + m_place.url + " RTSP/1.0\r\nCSeq: " + std::to_string(9000 + m_nAsked) + "\r\n";
    if (method == "ANNOUNCE") {
        const std::string body = "v=0\r\n$$RTSP/1.0 200 OK\r\n\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    } else {
        text += "\r\n";
    }
    m_sender.write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    ++m_nAsked;
}

void CameraSession::handleAnswer(const std::string &answer)
{
    const int nExpected = m_nAnswered % 5 == 4 ? 501 : 200;
    const bool bRight = startsWith(answer, "RTSP/1.0 " + std::to_string(nExpected)) &&
                        headerOf(answer, "CSeq") == std::to_string(9000 + m_nAnswered);
    m_place.note(bRight ? "answer" : "wrong answer");
    ++m_nAnswered;
}

void CameraSession::answer(int nStatus, const std::string &headers, const std::string &body)
{
    std::string text = "RTSP/1.0 " + std::to_string(nStatus) + " Whatever\r\n";
    if (!m_script.bNoSequence) {
        text += "CSeq: " + (m_script.bWrongSequence ? "1" : m_sequence) + "\r\n";
    }
    text += headers;
    if (!body.empty() && !m_script.bNoLength && !m_script.bDescribesAndHangsUp) {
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
    m_sender.write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
}

void CameraSession::describe()
{
    if (m_script.bRedirectsInCircles) {
        answer(302, "Location: " + m_place.url + "\r\n");
        return;
    }
    if (m_script.nDescribeStatus != 200) {
        answer(m_script.nDescribeStatus, {});
        return;
    }
    const std::string base = m_place.url + "/";
    const std::string prefix = m_script.bAbsoluteControls ? base : std::string();
    const std::string own = m_place.clip.bH265 ? "H265" : "H264";
    const std::string name = m_script.coding.empty() ? own : m_script.coding;
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Camera\r\nt=0 0\r\na=control:*\r\n"
                      "m=video 0 RTP/AVP 96\r\na=rtpmap:96 " +
                      name + "/90000\r\na=control:" + prefix + "track0\r\n";
    if (m_script.bBrokenParameters) {
        sdp += "a=fmtp:96 packetization-mode=;sprop-parameter-sets=%%%,;=;profile-level-id=XYZ\r\n";
    } else if (m_script.bSetsInDescription) {
        sdp += "a=fmtp:96 " + parameterSetsOf(m_place.clip) + "\r\n";
    } else if (!m_place.clip.bH265) {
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
    m_bEnd = m_script.bDescribesAndHangsUp;
}

void CameraSession::setUp(const std::string &url, const std::string &request)
{
    const std::string transport = headerOf(request, "Transport");
    const bool bDatagrams = transport.find("client_port=") != std::string::npos;
    const int nTrack = url.back() - '0';
    if (nTrack < 0 || nTrack > 2 || url.find("/live/track") == std::string::npos) {
        answer(404, {});
        return;
    }
    const bool bMulticast = transport.find("multicast") != std::string::npos;
    const bool bOtherTransport = (m_script.bDatagramsOnly && !bDatagrams) || bMulticast != m_script.bMulticastOnly;
    if (m_script.nSetupStatus != 200 || bOtherTransport) {
        answer(m_script.nSetupStatus != 200 ? m_script.nSetupStatus : 461, {});
        return;
    }
    CameraSender::Track &track = m_sender.track(static_cast<std::size_t>(nTrack));
    track.bUsed = true;
    std::string reply;
    if (bMulticast) {
        track.nPort = freeMulticastPort();
        reply = "RTP/AVP;multicast;destination=" + m_script.multicastGroup + ";port=" + std::to_string(track.nPort) +
                "-" + std::to_string(track.nPort + 1) + ";ttl=1";
    } else if (bDatagrams) {
        track.nPort = static_cast<unsigned short>(leadingNumber(transport.substr(transport.find("port=") + 5)));
        if (nTrack == 0) {
            m_place.clientPort = track.nPort;
        }
        reply = "RTP/AVP;unicast;client_port=" + std::to_string(track.nPort) + "-" + std::to_string(track.nPort + 1) +
                ";server_port=" + std::to_string(m_sender.datagramPort()) + "-" +
                std::to_string(m_sender.datagramPort());
    } else {
        track.nChannel = leadingNumber(transport.substr(transport.find("interleaved=") + 12));
        track.nChannel += m_script.bChangesChannels ? 10 : 0;
        track.nChannel = m_script.bSameChannels ? 0 : track.nChannel;
        reply = "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(track.nChannel) + "-" +
                std::to_string(track.nChannel + 1);
    }
    m_nSession += m_script.bChangesSession || m_nSession == 0 ? 1 : 0;
    answer(200, "Session: S" + std::to_string(m_nSession) +
                    (m_script.nTimeout > 0 ? ";timeout=" + std::to_string(m_script.nTimeout) : "") +
                    (m_script.bLooseHeaders ? "; " : "") + "\r\nTransport: " + reply +
                    (m_script.bLooseHeaders ? ";" : "") + "\r\n");
}

void CameraSession::play()
{
    if (m_script.nPlayStatus != 200) {
        answer(m_script.nPlayStatus, {});
        return;
    }
    m_bPlaying = true;
    m_nextPicture = m_place.time.now();
    if (m_script.bDataBeforePlayAnswer) {
        m_sender.sendPicture();
    }
    answer(200, "RTP-Info: url=nonsense;;seq=;rtptime=abc\r\n");
}

} // namespace selvik
