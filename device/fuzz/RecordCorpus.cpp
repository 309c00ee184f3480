// Records what the scripted cameras send and what the library makes of it, as inputs for the fuzz targets:
// record_corpus FOLDER. tools/fuzz_corpus.py calls it; PELLORA_TEST_MEDIA has the clips.
//
// Between the library's client and a camera stands a relay, which keeps the camera's half of the connection.
#include "Selvikdcm.h"
#include "device/src/Bytes.h"
#include "device/src/Text.h"
#include "device/tests/ScriptedCamera.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>

namespace selvik
{
namespace
{

constexpr std::size_t kMostOfConnection = 3000;
constexpr std::size_t kMostOfPackets = 4000;
constexpr std::size_t kMostOfStream = 6000;

/** Hands the bytes of one connection on in both directions. Threads: its own, and the one that made it. */
class Relay
{
public:
    explicit Relay(unsigned short camera) : m_nCamera(camera), m_listener(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (bind(m_listener, reinterpret_cast<const sockaddr *>(&address), size) != 0 || listen(m_listener, 1) != 0) {
            throw std::runtime_error("no port for the relay");
        }
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        closeSocket(m_listener);
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    [[nodiscard]] unsigned short port() const
    {
        return m_nPort;
    }
    /** What the camera sent, once the client has hung up. */
    [[nodiscard]] const std::string &received()
    {
        m_thread.join();
        return m_received;
    }

private:
    void run()
    {
        const TestSocket client = accept(m_listener, nullptr, nullptr);
        const TestSocket camera = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(m_nCamera);
        bool bOpen = connect(camera, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        std::string sent;
        while (bOpen) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(client, &set);
            FD_SET(camera, &set);
            select(std::max(client, camera) + 1, &set, nullptr, nullptr, nullptr);
            bOpen = (FD_ISSET(client, &set) == 0 || pass(client, camera, sent)) &&
                    (FD_ISSET(camera, &set) == 0 || pass(camera, client, m_received));
        }
        closeSocket(client);
        closeSocket(camera);
    }
    static bool pass(TestSocket from, TestSocket to, std::string &kept)
    {
        char buffer[4096];
        const auto count = recv(from, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return false;
        }
        kept.append(buffer, static_cast<std::size_t>(count));
        return send(to, buffer, static_cast<std::size_t>(count), kSendFlags) == count;
    }

    const unsigned short m_nCamera;
    unsigned short m_nPort = 0;
    TestSocket m_listener;
    std::thread m_thread;
    std::string m_received;
};

/** A preview's stream, as a host gets it. Threads: the preview's, and the one that asks. */
struct HostStream {
    std::mutex mutex;
    Bytes bytes;
    std::size_t nHeader = 0;

    static void take(long /*handle*/, const SELVIK_DCM_STREAM_DATA *pData, void *pUser)
    {
        auto &self = *static_cast<HostStream *>(pUser);
        const std::lock_guard<std::mutex> lock(self.mutex);
        self.bytes.insert(self.bytes.end(), pData->bytes, pData->bytes + pData->length);
        self.nHeader = self.nHeader == 0 ? self.bytes.size() : self.nHeader;
    }
    [[nodiscard]] std::size_t size()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return bytes.size();
    }
};

struct Recording {
    std::string received;
    Bytes stream;
    std::size_t nHeader = 0;
};

Recording record(const Script &script)
{
    const ScriptedCamera camera(realTime(), script);
    Relay relay(camera.port());
    HostStream host;
    const std::string url = "rtsp://viewer:s3cret%2F%26%40@127.0.0.1:" + std::to_string(relay.port()) + "/live";
    SELVIK_DCM_PREVIEW_INFO info = {};
    info.word16 = 1;
    info.callback = &HostStream::take;
    info.user = &host;
    info.url = url.c_str();
    const long handle = SELVIK_DCM_StartPreview(-1, &info);
    for (int i = 0; i < 100 && handle >= 0 && host.size() < kMostOfStream + 2000; ++i) {
        std::this_thread::sleep_for(Milliseconds(20));
    }
    SELVIK_DCM_StopPreview(handle);
    Recording recording;
    recording.received = relay.received();
    recording.stream = std::move(host.bytes);
    recording.nHeader = host.nHeader;
    return recording;
}

/** The answers of a connection and, framed as they came, its packets. */
struct Parts {
    std::vector<std::string> answers;
    std::vector<Bytes> packets;
};

Parts partsOf(const std::string &received)
{
    Parts parts;
    std::size_t at = 0;
    while (at + 4 <= received.size()) {
        std::size_t size = 0;
        if (received[at] == '$') {
            size = 4U + read16(reinterpret_cast<const std::uint8_t *>(received.data()) + at + 2);
            const std::string packet = received.substr(at, size);
            parts.packets.emplace_back(packet.begin(), packet.end());
        } else {
            const std::size_t strict = received.find("\r\n\r\n", at);
            const std::size_t loose = received.find("\n\n", at);
            const std::size_t end = std::min({strict, loose, received.size()});
            const std::size_t length = received.find("Content-Length: ", at);
            size = end + (strict == end ? 4 : 2) - at;
            size += length < end ? static_cast<std::size_t>(leadingNumber(received.substr(length + 16))) : 0;
            parts.answers.push_back(received.substr(at, size));
        }
        at += size;
    }
    return parts;
}

class Writer
{
public:
    explicit Writer(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    /** An input; `choices` in the order in which the target takes them. */
    void write(const std::string &target, const std::string &name, const Bytes &bytes, Bytes choices) const
    {
        std::filesystem::create_directories(m_folder / target);
        std::ofstream file(m_folder / target / name, std::ios::binary);
        std::reverse(choices.begin(), choices.end());
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.write(reinterpret_cast<const char *>(choices.data()), static_cast<std::streamsize>(choices.size()));
    }

private:
    const std::filesystem::path m_folder;
};

/** Of a pair of channels, what fits into an input, on the channels 0 and 1. */
Bytes packetsOf(const Parts &parts, int nFirst, int nLast)
{
    Bytes bytes;
    for (Bytes packet : parts.packets) {
        if (packet[1] >= nFirst && packet[1] <= nLast && bytes.size() + packet.size() < kMostOfPackets) {
            packet[1] = static_cast<std::uint8_t>(packet[1] - nFirst);
            bytes.insert(bytes.end(), packet.begin(), packet.end());
        }
    }
    return bytes;
}

/** The payloads of the first channel as the depacketizer's target reads them. */
Bytes payloadsOf(const Parts &parts)
{
    constexpr std::size_t kHeads = 4 + 12;
    Bytes bytes;
    std::uint32_t last = 0;
    for (const Bytes &packet : parts.packets) {
        if (packet[1] != 0 || packet.size() <= kHeads || bytes.size() + packet.size() > kMostOfPackets) {
            continue;
        }
        const std::uint32_t time = read32(&packet[8]);
        const int nFlags = (time == last ? 1 : 0) | ((packet[5] & 0x80) != 0 ? 2 : 0);
        const std::size_t size = packet.size() - kHeads;
        last = time;
        bytes.insert(bytes.end(), {'$', static_cast<std::uint8_t>(nFlags), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size)});
        bytes.insert(bytes.end(), packet.begin() + kHeads, packet.end());
    }
    return bytes;
}

/** What of a recording is worth an input. */
enum class Of { Connection, Media, Both };

struct Row {
    const char *pName;
    Of of;
    std::function<void(Script &)> change;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> all = {
        {"h264-sound-reports", Of::Both, [](Script &s) { s.bSound = s.bReports = true; }},
        {"h264-metadata", Of::Both, [](Script &s) { s.bMetadata = true; }},
        {"h265-sound-reports", Of::Both,
         [](Script &s) {
             s.clip = "h265.mp4";
             s.bSound = s.bReports = true;
         }},
        {"h264-start-codes-inside", Of::Media, [](Script &s) { s.bStartCodesInside = true; }},
        {"h264-parameter-sets-apart", Of::Media, [](Script &s) { s.bCloseTogether = true; }},
        {"h264-no-marker", Of::Media, [](Script &s) { s.bNoMarker = true; }},
        {"h265-losses", Of::Media,
         [](Script &s) {
             s.clip = "h265.mp4";
             s.nLosesEvery = 9;
         }},
        {"digest-md5", Of::Connection, [](Script &s) { s.credentials = Script::Credentials::DigestMd5; }},
        {"digest-sha256", Of::Connection, [](Script &s) { s.credentials = Script::Credentials::DigestSha256; }},
        {"basic", Of::Connection, [](Script &s) { s.credentials = Script::Credentials::Basic; }},
        {"bare-line-ends", Of::Connection, [](Script &s) { s.bBareLineEnds = s.bLooseHeaders = true; }},
        {"garbage-between", Of::Connection, [](Script &s) { s.bGarbageBetween = true; }},
        {"foreign-channels", Of::Connection, [](Script &s) { s.bForeignChannels = true; }},
        {"data-before-answer", Of::Connection, [](Script &s) { s.bDataBeforePlayAnswer = true; }},
        {"broken-parameters", Of::Connection, [](Script &s) { s.bBrokenParameters = s.bSound = s.bMetadata = true; }},
        {"absolute-controls", Of::Connection, [](Script &s) { s.bAbsoluteControls = s.bNoContentBase = true; }},
        {"session-missing", Of::Connection, [](Script &s) { s.nDescribeStatus = 404; }}};
    return all;
}

/** The numbers of fuzzedMedium(). */
enum Medium : std::uint8_t { H264 = 0, H265 = 1, Pcma = 2, Metadata = 3 };

void writeMedia(const Writer &writer, const Row &row, const Script &script, const Recording &recording)
{
    const std::string name = row.pName;
    const Parts parts = partsOf(recording.received);
    const std::uint8_t medium = script.clip == "h265.mp4" ? H265 : H264;
    const std::uint8_t other = script.bMetadata ? Metadata : Pcma;
    writer.write("track", name, packetsOf(parts, 0, 1), {medium, 0});
    if (script.bSound || script.bMetadata) {
        writer.write("track", name + "-second", packetsOf(parts, 2, 3), {other, 0});
    }
    writer.write("preview", name, packetsOf(parts, 0, 3), {medium, other, 0});
    writer.write("depacketizer", name, payloadsOf(parts), {medium});
    const std::size_t size = std::min(recording.stream.size(), kMostOfStream);
    writer.write("pushed_stream", name,
                 Bytes(recording.stream.begin(), recording.stream.begin() + static_cast<std::ptrdiff_t>(size)),
                 {0, static_cast<std::uint8_t>(recording.nHeader >> 8), static_cast<std::uint8_t>(recording.nHeader)});
}

void writeTexts(const Writer &writer, const Row &row, const Recording &recording)
{
    static std::set<std::string> descriptions;
    for (const std::string &answer : partsOf(recording.received).answers) {
        std::string questions;
        for (const std::string &line : lines(answer)) {
            const std::size_t colon = line.find(':');
            if (lowerCase(line.substr(0, colon)) == "www-authenticate") {
                questions += trimmed(line.substr(colon + 1)) + "\n";
            }
        }
        if (!questions.empty()) {
            writer.write("challenge", row.pName, {questions.begin(), questions.end()}, {0});
        }
        const std::size_t body = answer.find("v=0");
        if (body != std::string::npos && descriptions.insert(answer.substr(body)).second) {
            writer.write("sdp", row.pName, {answer.begin() + static_cast<std::ptrdiff_t>(body), answer.end()}, {0});
        }
    }
}

void recordAll(const Writer &writer)
{
    for (const Row &row : rows()) {
        Script script;
        row.change(script);
        const Recording recording = record(script);
        const std::string head = recording.received.substr(0, kMostOfConnection);
        std::cout << row.pName << ": " << recording.received.size() << " bytes, " << recording.stream.size()
                  << " bytes of stream" << std::endl;
        if (row.of != Of::Media) {
            writer.write("connection", row.pName, {head.begin(), head.end()}, {0});
            writeTexts(writer, row, recording);
        }
        if (row.of != Of::Connection) {
            writeMedia(writer, row, script, recording);
        }
    }
}

} // namespace
} // namespace selvik

int main(int count, char **arguments)
{
    if (count != 2) {
        std::cerr << "record_corpus FOLDER\n";
        return 2;
    }
    selvik::recordAll(selvik::Writer(arguments[1]));
    return 0;
}
