#include "device/tests/HttpCamera.h"

#include "device/src/Ffmpeg.h"
#include "device/src/Text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace selvik
{

namespace
{

constexpr std::size_t kPieces = 100;

std::string md5(const std::string &text)
{
    AVHashContext *pContext = nullptr;
    av_hash_alloc(&pContext, "MD5");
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

bool sendText(TestSocket socket, const std::string &text)
{
    return send(socket, text.data(), static_cast<int>(text.size()), kSendFlags) == static_cast<int>(text.size());
}

} // namespace

std::string headerOf(const std::string &request, const std::string &name)
{
    for (const std::string &line : lines(request)) {
        if (startsWith(lowerCase(line), name + ":")) {
            return trimmed(line.substr(name.size() + 1));
        }
    }
    return {};
}

bool isDigestRight(const std::string &request, const std::string &user, const std::string &password)
{
    const std::string authorization = headerOf(request, "authorization");
    const std::vector<std::string> words = split(request, ' ');
    if (!startsWith(authorization, "Digest ") || words.size() < 2) {
        return false;
    }
    const std::string answer = md5(md5(user + ":cameras:" + password) + ":abc123:" + md5(words[0] + ":" + words[1]));
    return field(authorization, "uri") == words[1] && field(authorization, "response") == answer;
}

Bytes readClip(const std::string &name)
{
    const char *pMedia = std::getenv("PELLORA_TEST_MEDIA");
    std::ifstream file(std::string(pMedia != nullptr ? pMedia : "build/media") + "/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("no clip " + name + "; tests/media/make-media.sh makes it");
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

HttpCamera::HttpCamera(TimeSource &time, HttpScript script, std::string host)
    : m_time(time), m_script(std::move(script)), m_host(std::move(host))
{
    startSockets();
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<const sockaddr *>(&address), size) != 0 || listen(m_listener, 16) != 0) {
        throw std::runtime_error("no port for the camera");
    }
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this, presence = m_time.presence()] { run(); });
}

HttpCamera::~HttpCamera()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_time.wait(lock, m_changed, TimeSource::kNoDeadline, [this] { return m_bEnded; });
    }
    m_thread.join();
    closeSocket(m_listener);
}

void HttpCamera::run()
{
    while (!m_bStop) {
        if (waitReadable(m_time, m_bStop, m_listener, std::chrono::seconds(1))) {
            const TestSocket socket = accept(m_listener, nullptr, nullptr);
            int noDelay = 1;
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay), sizeof noDelay);
            serve(socket);
            closeSocket(socket);
        }
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnded = true;
    m_changed.notify_all();
}

std::string HttpCamera::readRequest(TestSocket socket) const
{
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        char buffer[4096];
        if (!waitReadable(m_time, m_bStop, socket, std::chrono::seconds(5))) {
            return {};
        }
        const auto received = recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            return {};
        }
        request.append(buffer, static_cast<std::size_t>(received));
    }
    return request;
}

bool HttpCamera::isAllowed(const std::string &request) const
{
    const std::string authorization = headerOf(request, "authorization");
    if (m_script.bDigest) {
        return isDigestRight(request, "viewer", "s3cret");
    }
    if (m_script.bBasic) {
        return authorization == "Basic dmlld2VyOnMzY3JldA==";
    }
    return true;
}

void HttpCamera::serve(TestSocket socket)
{
    const std::string request = readRequest(socket);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    if (request.empty()) {
        return;
    }
    if (!isAllowed(request)) {
        (void)sendText(
            socket, std::string("HTTP/1.1 401 Unauthorized\r\n") +
                        (m_script.bBasic ? "WWW-Authenticate: Basic realm=\"cameras\"\r\n" : "") +
                        (m_script.bDigest ? "WWW-Authenticate: Digest realm=\"cameras\", nonce=\"abc123\"\r\n" : "") +
                        "Content-Length: 2\r\n\r\nno");
        return;
    }
    if (m_script.nStatus != 200) {
        (void)sendText(socket, "HTTP/1.1 " + std::to_string(m_script.nStatus) + " Whatever\r\n" +
                                   (m_script.location.empty() ? "" : "Location: " + m_script.location + "\r\n") +
                                   "Content-Length: 0\r\n\r\n");
        return;
    }
    const std::string length = m_script.bChunked   ? "Transfer-Encoding: chunked\r\n"
                               : m_script.bEndless ? ""
                                                   : "Content-Length: " + std::to_string(m_script.body.size()) + "\r\n";
    if (sendText(socket, "HTTP/1.1 200 OK\r\nContent-Type: " + m_script.type + "\r\n" + length + "\r\n")) {
        sendBody(socket);
    }
}

void HttpCamera::sendBody(TestSocket socket)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nBodies;
    }
    const Bytes &body = m_script.body;
    for (std::size_t i = 0; i < kPieces && !m_bStop; ++i) {
        const bool bPause = m_script.nPausesAt > 0 && i == static_cast<std::size_t>(m_script.nPausesAt);
        // What the client sends, its end above all, ends the sending.
        if (waitReadable(m_time, m_bStop, socket, bPause ? m_script.pauseTime : Milliseconds(40))) {
            return;
        }
        const auto begin = body.begin() + static_cast<std::ptrdiff_t>(body.size() * i / kPieces);
        const auto end = body.begin() + static_cast<std::ptrdiff_t>(body.size() * (i + 1) / kPieces);
        if (!sendPiece(socket, Bytes(begin, end))) {
            return;
        }
    }
    (void)(m_script.bChunked && sendText(socket, "0\r\n\r\n"));
}

bool HttpCamera::sendPiece(TestSocket socket, const Bytes &piece) const
{
    const std::string bytes(piece.begin(), piece.end());
    if (!m_script.bChunked) {
        return sendText(socket, bytes);
    }
    char size[20];
    std::snprintf(size, sizeof size, "%zx;note=1\r\n", bytes.size());
    return sendText(socket, size + bytes + "\r\n");
}

std::vector<std::string> HttpCamera::requests() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HttpCamera::bodies() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBodies;
}

} // namespace selvik
