// Encrypted cameras: a scripted one behind the TLS server of tls_server.py, on the system's time. Windows alone, since
// the native FFmpeg has no TLS.

#include "Selvikdcm.h"
#include "device/tests/PreviewFixture.h"

#include <cstdlib>

namespace selvik
{
namespace
{

constexpr Milliseconds kPlenty{30000};

unsigned short portOf(const char *pVariable)
{
    const char *pText = std::getenv(pVariable);
    return pText != nullptr ? static_cast<unsigned short>(std::atoi(pText)) : static_cast<unsigned short>(0);
}

/** The address of the camera that listens on PELLORA_TLS_CAMERA, as it is reached by TLS. */
std::string encryptedUrl()
{
    return "rtsps://viewer:s3cret%2F%26%40@127.0.0.1:" + std::to_string(portOf("PELLORA_TLS_PORT")) + "/live";
}

class EncryptedCamera : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(portOf("PELLORA_TLS_PORT"), 0) << "to be run by tls_server.py";
    }

    Devices m_devices{realTime()};
};

TEST_F(EncryptedCamera, PlaysThoughItSignsItself)
{
    Script script;
    script.credentials = Script::Credentials::DigestMd5;
    const ScriptedCamera camera(realTime(), script, portOf("PELLORA_TLS_CAMERA"));
    StreamRecorder recorder(realTime());
    const SELVIK_DCM_PREVIEW_INFO info = recorder.request(encryptedUrl());
    const long handle = m_devices.startPreview(-1, &info);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(recorder.waitForRecords(1, 20, kPlenty));
    m_devices.stopPreview(handle);
    EXPECT_EQ(recorder.read(0).nDecodeErrors, 0);
    EXPECT_TRUE(waitUntil(
        realTime(), [&] { return camera.openConnections() == 0; }, kPlenty));
    EXPECT_EQ(camera.requests("TEARDOWN"), 1);
}

TEST_F(EncryptedCamera, IsAnsweredWhatItAsks)
{
    Script script;
    script.bSound = script.bMetadata = script.bAsksItself = true;
    const ScriptedCamera camera(realTime(), script, portOf("PELLORA_TLS_CAMERA"));
    StreamRecorder recorder(realTime());
    const SELVIK_DCM_PREVIEW_INFO info = recorder.request(encryptedUrl());
    const long handle = m_devices.startPreview(-1, &info);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(recorder.waitForRecords(1, 60, kPlenty));
    m_devices.stopPreview(handle);
    EXPECT_GT(camera.requests("answer"), 5);
    EXPECT_EQ(camera.requests("wrong answer"), 0);
}

TEST_F(EncryptedCamera, DoesNotMakeItsClientSendThePasswordInClear)
{
    Script wanted;
    wanted.credentials = Script::Credentials::Basic;
    const ScriptedCamera plain(realTime(), wanted);
    Script script;
    script.redirects = "DESCRIBE";
    script.location = plain.url();
    const ScriptedCamera camera(realTime(), script, portOf("PELLORA_TLS_CAMERA"));
    StreamRecorder recorder(realTime());
    const SELVIK_DCM_PREVIEW_INFO info = recorder.request(encryptedUrl());
    try {
        m_devices.stopPreview(m_devices.startPreview(-1, &info));
        ADD_FAILURE() << "it plays";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.error(), static_cast<unsigned long>(SELVIK_ERROR_REFUSED));
    }
    EXPECT_EQ(plain.requests("DESCRIBE"), 1);
    EXPECT_EQ(plain.requests("Basic"), 0);
}

} // namespace
} // namespace selvik
