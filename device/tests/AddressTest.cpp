#include "device/src/Address.h"

#include <gtest/gtest.h>

namespace selvik
{
namespace
{

struct AddressCase {
    const char *pText;
    const char *pUrl; /**< null: not understood */
    const char *pHost;
    unsigned short port;
    const char *pUser;
    const char *pPassword;
};

void PrintTo(const AddressCase &address, std::ostream *pStream)
{
    *pStream << address.pText;
}

class AddressParts : public testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressParts, AreTakenApart)
{
    const AddressCase &expected = GetParam();
    const std::optional<Address> address = Address::parse(expected.pText, {"given", "word"});
    ASSERT_EQ(address.has_value(), expected.pUrl != nullptr);
    if (address) {
        EXPECT_EQ(address->url(), expected.pUrl);
        EXPECT_EQ(address->host(), expected.pHost);
        EXPECT_EQ(address->port(), expected.port);
        EXPECT_EQ(address->credentials().user, expected.pUser);
        EXPECT_EQ(address->credentials().password, expected.pPassword);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressParts,
    testing::Values(
        AddressCase{"rtsp://192.0.2.7/ch1", "rtsp://192.0.2.7/ch1", "192.0.2.7", 554, "given", "word"},
        AddressCase{"RTSP://cam:8554/ch1?a=b", "rtsp://cam:8554/ch1?a=b", "cam", 8554, "given", "word"},
        AddressCase{"rtsps://cam", "rtsps://cam", "cam", 322, "given", "word"},
        AddressCase{"http://cam/x", "http://cam/x", "cam", 80, "given", "word"},
        AddressCase{"https://cam/x", "https://cam/x", "cam", 443, "given", "word"},
        AddressCase{"rtsp://me:pw@cam/x", "rtsp://cam/x", "cam", 554, "me", "pw"},
        AddressCase{"rtsp://me@cam/x", "rtsp://cam/x", "cam", 554, "me", ""},
        AddressCase{"rtsp://me:p%40%2F@cam:1/x", "rtsp://cam:1/x", "cam", 1, "me", "p@/"},
        AddressCase{"rtsp://me:p@ss@cam/x", "rtsp://cam/x", "cam", 554, "me", "p@ss"},
        AddressCase{"rtsp://me:p/ss@cam/x", "rtsp://cam/x", "cam", 554, "me", "p/ss"},
        AddressCase{"rtsp://cam:554/x@y", "rtsp://cam:554/x@y", "cam", 554, "given", "word"},
        AddressCase{"rtsp://[2001:db8::7]/x@y", "rtsp://[2001:db8::7]/x@y", "2001:db8::7", 554, "given", "word"},
        AddressCase{"rtsp://[2001:db8::1]:555/x", "rtsp://[2001:db8::1]:555/x", "2001:db8::1", 555, "given", "word"},
        AddressCase{"rtsp://[fe80::1%253]:555/x", "rtsp://[fe80::1]:555/x", "fe80::1%3", 555, "given", "word"},
        AddressCase{"rtsp://[fe80::1%25eth0]/x", "rtsp://[fe80::1]/x", "fe80::1%eth0", 554, "given", "word"},
        AddressCase{"rtsp://[fe80::1%3]/x", "rtsp://[fe80::1]/x", "fe80::1%3", 554, "given", "word"},
        AddressCase{"rtsp://", nullptr, "", 0, "", ""}, AddressCase{"rtsp:cam/x", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://cam:0/x", nullptr, "", 0, "", ""}, AddressCase{"rtsp://cam:70000/", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://cam:abc/", nullptr, "", 0, "", ""}, AddressCase{"rtsp://[::1/x", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://[[f1%25eth0]/x", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://[f%40::1]/x", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://[cam]/x", nullptr, "", 0, "", ""}, AddressCase{"rtsp://c]am/x", nullptr, "", 0, "", ""},
        AddressCase{"rtsp://cam/x\r\nInjected: 1", nullptr, "", 0, "", ""},
        AddressCase{"ftp://cam/x", nullptr, "", 0, "", ""}, AddressCase{"cam", nullptr, "", 0, "", ""},
        AddressCase{"", nullptr, "", 0, "", ""}));

struct FileCase {
    const char *pText;
    const char *pName; /**< null: not understood */
};

class FileAddress : public testing::TestWithParam<FileCase>
{
};

TEST_P(FileAddress, NamesAFile)
{
    const std::optional<Address> address = Address::parse(GetParam().pText, {});
    ASSERT_EQ(address.has_value(), GetParam().pName != nullptr);
    if (address) {
        EXPECT_EQ(address->fileName(), GetParam().pName);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileAddress,
                         testing::Values(FileCase{"file:C:\\clips\\a b.mp4", "C:\\clips\\a b.mp4"},
                                         FileCase{"file:/clips/a%20b.mp4", "/clips/a%20b.mp4"},
                                         FileCase{"file:clip.mp4", "clip.mp4"},
                                         FileCase{"file:///clips/a%20b.mp4", "/clips/a b.mp4"},
                                         FileCase{"file:///C:/clips/a.mp4", "C:/clips/a.mp4"},
                                         FileCase{"file://localhost/a.mp4", "/a.mp4"},
                                         FileCase{"file://elsewhere/a.mp4", nullptr}, FileCase{"file:", nullptr},
                                         FileCase{"file://", nullptr}));

TEST(AddressTemplate, IsFilledInWhereverAPlaceholderStands)
{
    EXPECT_EQ(Address::fill("rtsp://h/{channel}/{stream}/{channel}", 12, 3), "rtsp://h/12/3/12");
    EXPECT_EQ(Address::fill("rtsp://h/{other}{", 1, 2), "rtsp://h/{other}{");
}

TEST(AddressAsARequestNamesIt, LeavesOutTheUsualPort)
{
    const std::optional<Address> address = Address::parse("http://cam/a?b=c", {"me", "p@/ :"});
    ASSERT_TRUE(address);
    EXPECT_EQ(address->hostAndPort(), "cam");
}

} // namespace
} // namespace selvik
