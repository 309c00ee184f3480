// What ONVIF's documents, addresses, times and tokens are made of.

#include "Selvikdcm.h"
#include "device/src/Failure.h"
#include "device/src/onvif/AnsweredAddress.h"
#include "device/src/onvif/DeviceClock.h"
#include "device/src/onvif/MediaProfile.h"
#include "device/src/onvif/UserToken.h"
#include "device/src/onvif/XmlDocument.h"
#include "device/tests/FakeTime.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace selvik
{
namespace
{

std::string repeated(const std::string &text, int nTimes)
{
    std::string all;
    for (int i = 0; i < nTimes; ++i) {
        all += text;
    }
    return all;
}

std::string nested(int nDepth)
{
    return repeated("<a>", nDepth) + repeated("</a>", nDepth);
}

/** The error of reading a document; none where it can be read. */
unsigned long errorOf(const std::string &text)
{
    try {
        const XmlDocument document(text);
        return SELVIK_ERROR_NONE;
    } catch (const Failure &failure) {
        return failure.error();
    }
}

TEST(XmlDocument, FindsElementsByTheirLocalNamesWhateverTheirPrefixes)
{
    const XmlDocument document("<a:top xmlns:a='x'><b:one token='1'/><one>  text &amp; more\n</one><c:one/></a:top>");
    EXPECT_EQ(childrenOf(document.root(), "one", 9).size(), 3U);
    EXPECT_EQ(childrenOf(document.root(), "one", 2).size(), 2U);
    EXPECT_EQ(textOf(childrenOf(document.root(), "one", 9)[1]), "text & more");
    EXPECT_FALSE(descendantOf(document.root(), {"one", "missing", "deeper"}));
    EXPECT_EQ(textOf(descendantOf(document.root(), {"missing"})), "");
}

TEST(XmlDocument, IsRefusedBeyondItsBounds)
{
    EXPECT_EQ(errorOf(nested(60)), SELVIK_ERROR_NONE);
    EXPECT_EQ(errorOf(nested(70)), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf(nested(40000)), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<a>" + repeated("<b/>", 99990) + "</a>"), SELVIK_ERROR_NONE);
    EXPECT_EQ(errorOf("<a>" + repeated("<b/>", 100000) + "</a>"), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<a>" + std::string(XmlDocument::kMaxSize - 7, 'x') + "</a>"), SELVIK_ERROR_NONE);
    EXPECT_EQ(errorOf("<a>" + std::string(XmlDocument::kMaxSize - 6, 'x') + "</a>"), SELVIK_ERROR_MEDIA);
}

TEST(XmlDocument, IsRefusedWhenItIsNoneOrBringsADocumentType)
{
    EXPECT_EQ(errorOf(""), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("HTTP/1.1 200 OK"), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<a><b></a>"), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<!DOCTYPE a><a/>"), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<!DOCTYPE a [<!ENTITY b \"bbbb\"><!ENTITY c \"&b;&b;&b;\">]><a>&c;</a>"), SELVIK_ERROR_MEDIA);
    EXPECT_EQ(errorOf("<!DOCTYPE a [<!ENTITY f SYSTEM \"file:///etc/passwd\">]><a>&f;</a>"), SELVIK_ERROR_MEDIA);
}

TEST(XmlText, OfADeviceIsBoundedAndHoldsNoControlCharacters)
{
    const XmlDocument document("<a><b>" + std::string(20, 'x') + "</b><c>one&#10;two</c></a>");
    EXPECT_EQ(textOf(childOf(document.root(), "b"), 20).size(), 20U);
    EXPECT_EQ(textOf(childOf(document.root(), "b"), 19), "");
    EXPECT_EQ(textOf(childOf(document.root(), "c")), "");
    EXPECT_EQ(xmlEscaped("<a & \"b\">"), "&lt;a &amp; &quot;b&quot;&gt;");
}

TEST(DeviceClock, ShowsTheDevicesTimeAndGoesOn)
{
    FakeTime time;
    DeviceClock clock(time);
    clock.set({2024, 2, 29, 23, 59, 58});
    EXPECT_EQ(clock.stamp(), "2024-02-29T23:59:58Z");
    time.sleep(std::chrono::seconds(3));
    EXPECT_EQ(clock.stamp(), "2024-03-01T00:00:01Z");
    // The days around the odd years of the calendar, and where clocks begin.
    for (const char *pDate : {"1970-01-01T00:00:00Z", "1999-12-31T23:59:59Z", "2000-02-29T12:00:00Z",
                              "2000-03-01T00:00:00Z", "2100-02-28T23:59:59Z", "2100-03-01T00:00:00Z",
                              "2399-12-31T00:00:00Z", "2400-02-29T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        UtcDate date;
        ASSERT_EQ(std::sscanf(pDate, "%4d-%2d-%2dT%2d:%2d:%2dZ", &date.nYear, &date.nMonth, &date.nDay, &date.nHour,
                              &date.nMinute, &date.nSecond),
                  6);
        clock.set(date);
        EXPECT_EQ(clock.stamp(), pDate);
    }
}

TEST(DeviceClock, IsNotSetToADateThatThereCannotBe)
{
    FakeTime time;
    DeviceClock clock(time);
    clock.set({2030, 1, 2, 3, 4, 5});
    for (const UtcDate &date :
         {UtcDate{-1, -1, -1, -1, -1, -1}, UtcDate{2030, 13, 1, 0, 0, 0}, UtcDate{2030, 1, 32, 0, 0, 0},
          UtcDate{2030, 1, 1, 24, 0, 0}, UtcDate{99999, 1, 1, 0, 0, 0}, UtcDate{2030, 1, 1, 0, 1000000000, 0}}) {
        clock.set(date);
        EXPECT_EQ(clock.stamp(), "2030-01-02T03:04:05Z");
    }
}

TEST(UserToken, HoldsTheDigestAndNeverThePassword)
{
    // The worked example of ONVIF's Application Programmer's Guide, 6.1.1.3.
    const Bytes nonce = {0x2C, 0xAA, 0x88, 0xE8, 0x6F, 0xC0, 0x8A, 0x42,
                         0x82, 0x42, 0xB3, 0x74, 0xCE, 0xA6, 0x45, 0x96};
    const std::string token = userToken({"us<er", "userpassword"}, "2010-09-16T07:50:45Z", nonce);
    EXPECT_NE(token.find(">tuOSpGlFlIXsozq4HFNeeGeFLEI=</wsse:Password>"), std::string::npos) << token;
    EXPECT_NE(token.find(">LKqI6G/AikKCQrN0zqZFlg==</wsse:Nonce>"), std::string::npos);
    EXPECT_NE(token.find("<wsu:Created>2010-09-16T07:50:45Z</wsu:Created>"), std::string::npos);
    EXPECT_NE(token.find("<wsse:Username>us&lt;er</wsse:Username>"), std::string::npos);
    EXPECT_EQ(token.find("userpassword"), std::string::npos);
    EXPECT_NE(makeNonce(), makeNonce());
}

struct StreamCase {
    const char *pAnswered;
    const char *pUrl; /**< null: refused */
};

class AnsweredStream : public testing::TestWithParam<StreamCase>
{
};

TEST_P(AnsweredStream, IsOnTheHostThatWasReached)
{
    const Address device = *Address::parse("onvif://cam.local:8080", {"me", "pw"});
    const std::optional<Address> address = streamAddress(GetParam().pAnswered, device);
    ASSERT_EQ(address.has_value(), GetParam().pUrl != nullptr);
    if (address) {
        EXPECT_EQ(address->url(), GetParam().pUrl);
        EXPECT_EQ(address->host(), "cam.local");
        EXPECT_EQ(address->credentials().user, "me");
        EXPECT_EQ(address->credentials().password, "pw");
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, AnsweredStream,
                         testing::Values(StreamCase{"rtsp://192.168.1.10/a?b=c&d", "rtsp://cam.local/a?b=c&d"},
                                         StreamCase{"rtsp://192.168.1.10:8554/a", "rtsp://cam.local:8554/a"},
                                         StreamCase{"rtsps://elsewhere/a", "rtsps://cam.local/a"},
                                         StreamCase{"http://[fe80::1]:81/a", "http://cam.local:81/a"},
                                         StreamCase{"rtsp://other:secret@10.0.0.1/a", "rtsp://cam.local/a"},
                                         StreamCase{"rtsp://:554/a", "rtsp://cam.local:554/a"},
                                         StreamCase{"rtsp:///a", "rtsp://cam.local/a"},
                                         StreamCase{"rtsp://10.0.0.1/{channel}", "rtsp://cam.local/{channel}"},
                                         StreamCase{"file:///etc/passwd", nullptr},
                                         StreamCase{"file:C:\\secret.mp4", nullptr},
                                         StreamCase{"onvif://10.0.0.1/", nullptr},
                                         StreamCase{"gopher://10.0.0.1/", nullptr}, StreamCase{"concat:a|b", nullptr},
                                         StreamCase{"rtsp://a/b c", nullptr}, StreamCase{"", nullptr},
                                         StreamCase{"nonsense", nullptr}));

TEST(AnsweredStream, KeepsTheDevicesOwnCredentialsWhereTheHostGaveNone)
{
    const Address device = *Address::parse("onvif://cam", {});
    EXPECT_EQ(streamAddress("rtsp://me:pw@10.0.0.1/a", device)->credentials().user, "me");
}

TEST(AnsweredStream, OfAnyLengthIsNotBelieved)
{
    const Address device = *Address::parse("onvif://cam", {});
    EXPECT_FALSE(streamAddress("rtsp://10.0.0.1/" + std::string(4000, 'a'), device));
}

TEST(AnsweredService, KeepsPortAndPathAndIsNeverWeaker)
{
    const HttpTarget plain = {false, 8080, "/onvif/device_service"};
    const HttpTarget encrypted = {true, 443, "/onvif/device_service"};
    const auto is = [](const std::optional<HttpTarget> &target, bool bEncrypted, unsigned short port,
                       const char *pPath) {
        return target && target->bEncrypted == bEncrypted && target->port == port && target->path == pPath;
    };
    EXPECT_TRUE(is(serviceTarget("http://10.0.0.1/onvif/media", plain), false, 80, "/onvif/media"));
    EXPECT_TRUE(is(serviceTarget("http://10.0.0.1:8081/m?x=1", plain), false, 8081, "/m?x=1"));
    EXPECT_TRUE(is(serviceTarget("https://10.0.0.1/m", plain), true, 443, "/m"));
    EXPECT_TRUE(is(serviceTarget("http://10.0.0.1", plain), false, 80, "/"));
    EXPECT_TRUE(is(serviceTarget("http://10.0.0.1:80/m", encrypted), true, 443, "/m"));
    EXPECT_FALSE(serviceTarget("rtsp://10.0.0.1/m", plain));
    EXPECT_FALSE(serviceTarget("http://10.0.0.1/m HTTP/1.1", plain));
    EXPECT_FALSE(serviceTarget("http://10.0.0.1/m\r\nInjected: 1", plain));
}

TEST(Channels, AreTheSourcesAndStreamTypesTheirProfilesFromTheLargest)
{
    const std::vector<VideoSource> sources = bySource({"b", "empty", "a"}, {{"a1", "a", 640, 360, ""},
                                                                            {"c1", "c", 0, 0, ""},
                                                                            {"a2", "a", 1920, 1080, ""},
                                                                            {"b1", "b", 1280, 720, ""},
                                                                            {"a3", "a", 360, 640, ""},
                                                                            {"a4", "a", 0, 0, ""}});
    ASSERT_EQ(sources.size(), 4U);
    std::string order;
    for (const VideoSource &source : sources) {
        order += source.token + ":";
        for (const MediaProfile &profile : source.profiles) {
            order += profile.token + " ";
        }
    }
    EXPECT_EQ(order, "b:b1 empty:a:a2 a1 a3 a4 c:c1 ");
}

} // namespace
} // namespace selvik
