// PelloraDiscover: lists the ONVIF devices that answer on the network, and the streams of devices that are named.

#include "device/src/Module.h"
#include "device/src/Resolver.h"
#include "device/src/onvif/Discovery.h"
#include "device/src/onvif/OnvifDevice.h"

#ifdef _WIN32
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace selvik;

const char *const kHelp =
    "PelloraDiscover [option...] [ADDRESS...]\n"
    "\n"
    "Without an address: asks the network for ONVIF devices and lists what answers within three\n"
    "seconds, with its name, its address for a log-in and the profiles of ONVIF it conforms to.\n"
    "With addresses such as onvif://NAME:PASSWORD@HOST: lists each device's channels and streams.\n"
    "\n"
    "  --interface IP   ask through this address of this machine (may be repeated; default: all)\n"
    "  --at HOST:PORT   ask there instead of the whole network (default: 239.255.255.250:3702)\n"
    "  --help           this text\n";

constexpr Milliseconds kSearchTime{3000};
constexpr Milliseconds kDeviceTime{5000};

const std::atomic<bool> g_never{false};

/** This process's command line as UTF-8, without the program's name. */
std::vector<std::string> commandLine(int count, char **ppWords)
{
    std::vector<std::string> words;
#ifdef _WIN32
    (void)ppWords;
    wchar_t **const ppWide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; ppWide != nullptr && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, ppWide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, ppWide[i], -1, word.data(), size, nullptr, nullptr);
        words.emplace_back(word.c_str());
    }
    LocalFree(ppWide);
#else
    words.assign(ppWords + 1, ppWords + count);
#endif
    return words;
}

/** This machine's IPv4 addresses, as its own name has them; loopback is left out. */
std::vector<std::string> ownAddresses()
{
    std::vector<std::string> own;
#ifdef _WIN32
    // Winsock's start-up is the resolver's business, too; asking for the name needs it here already.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return own;
    }
#endif
    std::array<char, 256> name{};
    if (gethostname(name.data(), static_cast<int>(name.size() - 1)) == 0) {
        for (const std::string &address : lookUpName(name.data())) {
            if (address.find(':') == std::string::npos && address.compare(0, 4, "127.") != 0) {
                own.push_back(address);
            }
        }
    }
    return own;
}

/** "HOST:PORT"; nothing in `group` is changed where it is none. */
bool readGroup(const std::string &text, Endpoint &group)
{
    const auto address = Address::parse("onvif://" + text, {});
    if (!address || !address->credentials().empty() || text.find('/') != std::string::npos) {
        return false;
    }
    group = {address->host(), address->port()};
    return true;
}

void search(Discovery::Reach reach)
{
    if (reach.interfaces.empty() && reach.group.host == Discovery::Reach().group.host) {
        reach.interfaces = ownAddresses();
    }
    const Patience patience(realTime(), g_never, realTime().now() + kSearchTime);
    const std::vector<FoundDevice> found = Discovery(realTime()).search(reach, patience);
    for (const FoundDevice &device : found) {
        std::string profiles;
        for (const std::string &profile : device.profiles) {
            profiles += (profiles.empty() ? "" : ", ") + profile;
        }
        std::printf("%-36s %s%s%s; profiles: %s\n", device.address.c_str(),
                    device.name.empty() ? "(no name)" : device.name.c_str(), device.hardware.empty() ? "" : ", ",
                    device.hardware.c_str(), profiles.empty() ? "none told" : profiles.c_str());
    }
    std::printf("%zu ONVIF device%s answered within three seconds.\n", found.size(), found.size() == 1 ? "" : "s");
}

void list(const Address &address)
{
    const Patience patience(realTime(), g_never, realTime().now() + kDeviceTime);
    const std::vector<VideoSource> sources = OnvifDevice(address, realTime()).sources(patience);
    std::printf("onvif://%s\n", address.hostAndPort().c_str());
    for (std::size_t channel = 0; channel < sources.size(); ++channel) {
        std::printf("  channel %zu:%s", channel + 1, sources[channel].profiles.empty() ? " no stream\n" : "\n");
        for (std::size_t stream = 0; stream < sources[channel].profiles.size(); ++stream) {
            const MediaProfile &profile = sources[channel].profiles[stream];
            std::printf("    stream %zu: %d x %d, %s\n", stream, profile.nWidth, profile.nHeight,
                        profile.coding.c_str());
        }
    }
}

const char *wordsFor(unsigned long error)
{
    switch (error) {
    case SELVIK_ERROR_HOST:
        return "not reached";
    case SELVIK_ERROR_REFUSED:
        return "name or password refused";
    case SELVIK_ERROR_TIMEOUT:
        return "no answer in time";
    case SELVIK_ERROR_MEDIA:
        return "does not speak ONVIF there";
    default:
        return "failed";
    }
}

/** 0, 1 where something failed, 2 for a command line that is not understood. Addresses are not printed: passwords. */
int run(const std::vector<std::string> &words)
{
    Discovery::Reach reach;
    std::vector<Address> addresses;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool bValue = i + 1 < words.size();
        const std::optional<Address> address = Address::parse(words[i], {});
        if (words[i] == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (words[i] == "--interface" && bValue) {
            reach.interfaces.push_back(words[++i]);
        } else if (words[i] == "--at" && bValue && readGroup(words[i + 1], reach.group)) {
            ++i;
        } else if (address && address->scheme() == Address::Scheme::Onvif) {
            addresses.push_back(*address);
        } else {
            std::fprintf(stderr, "Word %zu of the command line is not understood; --help tells more.\n", i + 1);
            return 2;
        }
    }
    int nResult = 0;
    try {
        if (addresses.empty()) {
            search(reach);
        }
    } catch (const Failure &failure) {
        const bool bAddress = failure.error() == SELVIK_ERROR_ADDRESS;
        std::fprintf(stderr, "The network could not be asked: %s.\n",
                     bAddress ? "no such address of this machine" : "no socket");
        nResult = 1;
    }
    for (const Address &address : addresses) {
        try {
            list(address);
        } catch (const Failure &failure) {
            std::fprintf(stderr, "onvif://%s: %s (error %lu).\n", address.hostAndPort().c_str(),
                         wordsFor(failure.error()), failure.error());
            nResult = 1;
        }
    }
    return nResult;
}

} // namespace

int main(int count, char **ppWords)
{
    prepareProcess();
    try {
        return run(commandLine(count, ppWords));
    } catch (...) {
        std::fputs("Out of memory.\n", stderr);
        return 1;
    }
}
