// The exports of live previews: what they log, refuse, answer and ask of the device library.

#include "interface/tests/PreviewFixture.h"

#include <array>
#include <cstring>

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace
{

// ---- what is accepted ----

struct Accepted {
    const char *name;
    tagPELLORA_PREVIEW_PARAM param;
};

class AcceptedPreviewTest : public PreviewFixture, public testing::WithParamInterface<Accepted>
{
};

TEST_P(AcceptedPreviewTest, ReachesTheDevice)
{
    const tagPELLORA_PREVIEW_PARAM param = GetParam().param;

    EXPECT_TRUE(delivers(1, [&] { EXPECT_EQ(PELLORA_PreviewStream(m_lHandle, param), 1); }));

    ASSERT_EQ(doubles::startRequests().size(), 1U);
    const doubles::StartRequest request = doubles::startRequests().front();
    EXPECT_EQ(request.userID, param.userID);
    EXPECT_EQ(request.bytes.substr(0, 4), std::string(reinterpret_cast<const char *>(&param.lChannel), 4));
    EXPECT_EQ(request.bytes.substr(4, 4), std::string(reinterpret_cast<const char *>(&param.streamType), 4));
}

INSTANTIATE_TEST_SUITE_P(Every, AcceptedPreviewTest,
                         testing::Values(Accepted{"FirstUser", previewParam(0)},
                                         Accepted{"HighestUser", previewParam(2147483647L)},
                                         Accepted{"HighestChannel", previewParam(7, 0xFFFFFFFFUL)},
                                         Accepted{"MainStream", previewParam(7, 2, 0)},
                                         Accepted{"ThirdStream", previewParam(7, 2, 2)},
                                         Accepted{"WithOverlay", previewParam(7, 2, 1, 1)}),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- the request ----

/** The record as the device library must see it. */
std::string expectedRequest(unsigned int nChannel, unsigned int nStreamType, const doubles::StartRequest &request,
                            const QWidget *pPane)
{
    std::string bytes(176, '\0');
    const unsigned int nOne = 1;
    std::memcpy(bytes.data() + 0, &nChannel, 4);
    std::memcpy(bytes.data() + 4, &nStreamType, 4);
    std::memcpy(bytes.data() + 16, &nOne, 4);
    // Two addresses that only the library knows: the callback's, and that of its own copy of the text.
    std::memcpy(bytes.data() + 24, request.bytes.data() + 24, 8);
    std::memcpy(bytes.data() + 32, &pPane, 8);
    std::memcpy(bytes.data() + 48, request.bytes.data() + 48, 8);
    return bytes;
}

template <typename Value>
Value wordAt(const doubles::StartRequest &request, std::size_t nOffset)
{
    Value value = {};
    std::memcpy(&value, request.bytes.data() + nOffset, sizeof(value));
    return value;
}

using StartBatch = int (*)(long, tagPELLORA_BATCH_PREVIEW_PARAM, tagPELLORA_BATCH_PREVIEW_PARAM *);

struct Route {
    const char *name;
    StartBatch start;
    int (*stopAll)(long);
    bool bOnPool;
};

void PrintTo(const Route &route, std::ostream *pStream)
{
    *pStream << route.name;
}

class BatchTest : public PreviewFixture, public testing::WithParamInterface<Route>
{
protected:
    /** Starts a batch and waits until each pane knows its handle. */
    void startBatch(const tagPELLORA_BATCH_PREVIEW_PARAM &batch, tagPELLORA_BATCH_PREVIEW_PARAM *pOut = nullptr)
    {
        const std::size_t nBefore = doubles::startRequests().size();
        EXPECT_EQ(GetParam().start(m_lHandle, batch, pOut), 1);
        const std::size_t nRequests = std::min<std::size_t>(batch.wNum, 9);
        EXPECT_TRUE(until([&] { return doubles::startRequests().size() == nBefore + nRequests; }));
        for (std::size_t i = 0; GetParam().bOnPool && i < nRequests; ++i) {
            EXPECT_TRUE(until([&] { return m_notices.at(i)->count() >= 1; })) << i;
        }
    }

    /** Requests in the order of their panes: two threads of the pool may begin in either order. */
    std::vector<doubles::StartRequest> requestsByPane() const
    {
        std::vector<doubles::StartRequest> requests = doubles::startRequests();
        std::sort(requests.begin(), requests.end(), [](const auto &left, const auto &right) {
            return wordAt<unsigned int>(left, 0) < wordAt<unsigned int>(right, 0);
        });
        return requests;
    }
};

TEST_P(BatchTest, FillsTheRequestByteForByte)
{
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(9);
    char address[] = "rtsp://192.0.2.7:554/ch4/0";
    batch.struPreviewParam[3].url = address;
    batch.struPreviewParam[5].streamType = 2;
    batch.struPreviewParam[6].openDraw = 1;

    startBatch(batch);

    const std::vector<doubles::StartRequest> requests = requestsByPane();
    ASSERT_EQ(requests.size(), 9U);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(requests[i].userID, 7);
        EXPECT_EQ(requests[i].bytes,
                  expectedRequest(static_cast<unsigned int>(i + 1), i == 5 ? 2 : 1, requests[i], pane(i)));
        EXPECT_NE(wordAt<const void *>(requests[i], 24), nullptr);
        EXPECT_EQ(wordAt<const void *>(requests[i], 24), wordAt<const void *>(requests[0], 24));
        EXPECT_EQ(requests[i].bUrl, i == 3);
        EXPECT_EQ(wordAt<const void *>(requests[i], 48) != nullptr, i == 3);
    }
    EXPECT_EQ(requests[3].url, address);
    EXPECT_NE(wordAt<const void *>(requests[3], 48), static_cast<const void *>(address));
}

TEST_P(BatchTest, SpellsTheFixedWordsOfTheRequest)
{
    startBatch(batchOf(1));

    const doubles::StartRequest request = doubles::startRequests().front();
    ASSERT_EQ(request.bytes.size(), 176U);
    EXPECT_EQ(wordAt<unsigned int>(request, 8), 0U);
    EXPECT_EQ(wordAt<unsigned int>(request, 12), 0U);
    EXPECT_EQ(wordAt<unsigned int>(request, 16), 1U);
    EXPECT_EQ(wordAt<unsigned int>(request, 20), 0U);
    EXPECT_EQ(wordAt<unsigned long long>(request, 40), 0ULL);
    EXPECT_EQ(request.bytes.substr(56), std::string(120, '\0'));
}

TEST_P(BatchTest, StartsAtMostNineAndLogsAsMany)
{
    tagPELLORA_BATCH_PREVIEW_PARAM answer = {};

    startBatch(batchOf(12), &answer);

    EXPECT_EQ(doubles::openPreviews().size(), 9U);
    EXPECT_EQ(answer.wNum, 9);
    Texts lines;
    for (const std::string &text : m_log.texts()) {
        if (text.find("lSubHandel: 88") != std::string::npos) {
            lines.push_back(text);
        }
    }
    EXPECT_EQ(lines.size(), 9U);
    EXPECT_THAT(m_log.first().message, HasSubstr("wNum: 12"));
}

TEST_P(BatchTest, StartsNothingForNoRequest)
{
    tagPELLORA_BATCH_PREVIEW_PARAM answer = batchOf(5);

    startBatch(batchOf(0), &answer);

    settle();
    EXPECT_EQ(answer.wNum, 0);
    EXPECT_EQ(answer.struPreviewParam[0].lSubHandel, 88);
    EXPECT_THAT(newCalls(), IsEmpty());
    EXPECT_EQ(m_log.lines().size(), 1U);
}

TEST_P(BatchTest, AnswersWhatItHandedOut)
{
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(3);
    batch.struPreviewParam[2] = previewParam(9, 0xFFFFFFFFUL, 0, 1);
    tagPELLORA_BATCH_PREVIEW_PARAM answer;
    std::memset(&answer, 0x5A, sizeof(answer));

    startBatch(batch, &answer);

    EXPECT_EQ(answer.wNum, 3);
    for (long i = 0; i < 3; ++i) {
        const tagPELLORA_PREVIEW_PARAM &asked = batch.struPreviewParam[i];
        const tagPELLORA_PREVIEW_PARAM &handed = answer.struPreviewParam[i];
        EXPECT_EQ(handed.userID, asked.userID);
        EXPECT_EQ(handed.lChannel, asked.lChannel);
        EXPECT_EQ(handed.streamType, asked.streamType);
        EXPECT_EQ(handed.openDraw, asked.openDraw);
        EXPECT_EQ(handed.lHandle, m_lHandle);
        EXPECT_EQ(handed.lSubHandel, i);
        EXPECT_EQ(reinterpret_cast<unsigned long long>(handed.url), 0x5A5A5A5A5A5A5A5AULL);
    }
    const std::string rest(reinterpret_cast<const char *>(&answer.struPreviewParam[3]), 6 * 32);
    EXPECT_EQ(rest, std::string(6 * 32, 0x5A));
}

TEST_P(BatchTest, AnswersWhatItHandedOutEvenWhenNoneCouldBeStarted)
{
    doubles::script("SELVIK_DCM_StartPreview", {}, 5);
    tagPELLORA_BATCH_PREVIEW_PARAM answer = {};

    startBatch(batchOf(2), &answer);

    settle();
    EXPECT_EQ(answer.wNum, 2);
    EXPECT_EQ(answer.struPreviewParam[1].lSubHandel, 1);
}

TEST_P(BatchTest, NeedsNoAnswerRecord)
{
    startBatch(batchOf(2), nullptr);

    EXPECT_EQ(doubles::openPreviews().size(), 2U);
}

TEST_P(BatchTest, ChecksNoRequest)
{
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(4);
    batch.struPreviewParam[0].streamType = 7;
    batch.struPreviewParam[1].userID = -5;
    batch.struPreviewParam[3].openDraw = 9;

    startBatch(batch);

    const std::vector<doubles::StartRequest> requests = requestsByPane();
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(wordAt<unsigned int>(requests[0], 4), 7U);
    EXPECT_EQ(requests[1].userID, -5);
}

TEST_P(BatchTest, PassesChannelNoneOn)
{
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(1);
    batch.struPreviewParam[0].lChannel = 0;

    startBatch(batch);

    EXPECT_EQ(wordAt<unsigned int>(doubles::startRequests().front(), 0), 0U);
}

TEST_P(BatchTest, LeavesTheOtherPanesAlone)
{
    const long lPreview = startIn(8);
    sendHeader(lPreview);

    startBatch(batchOf(8));

    EXPECT_THAT(doubles::openPreviews(), Contains(lPreview));
    EXPECT_THAT(doubles::openPorts(), ElementsAre(0));
}

TEST_P(BatchTest, RunsOnTheThreadsOfItsRoute)
{
    startBatch(batchOf(9));

    std::vector<unsigned long> threads;
    for (const doubles::StartRequest &request : doubles::startRequests()) {
        threads.push_back(request.threadId);
    }
    if (GetParam().bOnPool) {
        EXPECT_THAT(threads, Each(Not(GetCurrentThreadId())));
        std::sort(threads.begin(), threads.end());
        threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
        EXPECT_LE(threads.size(), 2U);
    } else {
        EXPECT_THAT(threads, Each(GetCurrentThreadId()));
    }
}

TEST_P(BatchTest, StopsPaneAfterPane)
{
    startBatch(batchOf(9));
    std::vector<long> byPane(9, -1);
    for (const long lPreview : doubles::openPreviews()) {
        sendHeader(lPreview);
    }
    // Ports were opened in the order of the previews, which need not be that of the panes.
    std::map<std::string, std::string> windowOfPort;
    for (const std::string &call : callsWith(newCalls(), "Kavun_Play(")) {
        const std::size_t nComma = call.find(',');
        windowOfPort[call.substr(11, nComma - 11)] = call.substr(nComma + 2, call.size() - nComma - 3);
    }
    ASSERT_EQ(windowOfPort.size(), 9U);

    EXPECT_EQ(GetParam().stopAll(m_lHandle), 1);

    EXPECT_TRUE(until([] { return doubles::openPreviews().empty(); }));
    const Texts calls = newCalls();
    std::vector<std::string> windows;
    for (const std::string &call : callsWith(calls, "Kavun_FreePort(")) {
        windows.push_back(windowOfPort.at(call.substr(15, call.size() - 16)));
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 9; ++i) {
        expected.push_back(pictureWindow(pane(i)));
    }
    EXPECT_EQ(windows, expected);
    EXPECT_EQ(callsWith(calls, "SELVIK_DCM_StopPreview").size(), 9U);
}

TEST_P(BatchTest, StopsWhereNothingRuns)
{
    EXPECT_EQ(GetParam().stopAll(m_lHandle), 1);

    settle();
    EXPECT_THAT(newCalls(), IsEmpty());
}

TEST_P(BatchTest, ShowsNoCredentialsInTheLog)
{
    std::array<char[80], 9> addresses = {};
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(9);
    const char *const texts[9] = {"rtsp://admin:secret@192.0.2.7:554/live",
                                  "rtsp://secret@192.0.2.7/live",
                                  "rtsp://admin:secret@secret@192.0.2.7/live",
                                  "rtsps://admin:se%40cret:secret@[2001:db8::7]/live",
                                  "rtsp://192.0.2.7/live?user=admin&password=secret",
                                  "http://admin:secret@192.0.2.7/video.cgi?pwd=secret",
                                  "admin:secret@192.0.2.7",
                                  "rtsp://admin:secret@",
                                  "rtsp://admin:sec/secret@192.0.2.7/live"};
    for (std::size_t i = 0; i < 9; ++i) {
        std::snprintf(addresses[i], sizeof(addresses[i]), "%s", texts[i]);
        batch.struPreviewParam[i].url = addresses[i];
    }

    startBatch(batch);

    EXPECT_EQ(doubles::startRequests().size(), 9U);
    for (const support::LogLine &line : m_log.lines()) {
        EXPECT_THAT(line.message, Not(HasSubstr("secret")));
        EXPECT_THAT(line.message, Not(HasSubstr("admin")));
    }
    EXPECT_THAT(m_log.texts(), Contains(HasSubstr("192.0.2.7:554/live")));
    // The device is given them whole.
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(requestsByPane()[i].url, texts[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, BatchTest,
    testing::Values(Route{"Pool", &PELLORA_BatchPreviewStream, &PELLORA_StopAllPreviewStream, true},
                    Route{"Direct", &PELLORA_BatchPreviewStream_Async, &PELLORA_StopAllPreviewStream_Async, false}),
    [](const auto &row) { return std::string(row.param.name); });

class PreviewExportsTest : public PreviewFixture
{
};

TEST_F(PreviewExportsTest, FillsTheRequestOfASinglePreviewAlike)
{
    EXPECT_EQ(PELLORA_SetCurWnd(m_lHandle, 4), 1);
    EXPECT_TRUE(delivers(
        1, [&] { PELLORA_PreviewStream(m_lHandle, previewParam(12, 34, 2, 1)); }, 4));

    const doubles::StartRequest request = doubles::startRequests().front();
    EXPECT_EQ(request.userID, 12);
    EXPECT_EQ(request.bytes, expectedRequest(34, 2, request, pane(4)));
}

TEST_F(PreviewExportsTest, SurvivesAnAddressThatLeadsNowhere)
{
    tagPELLORA_PREVIEW_PARAM param = previewParam();
    // Hosts need not fill in what a single preview does not use.
    param.url = reinterpret_cast<char *>(0x1234);

    EXPECT_TRUE(delivers(1, [&] { EXPECT_EQ(PELLORA_PreviewStream(m_lHandle, param), 1); }));

    EXPECT_THAT(m_log.first().message, HasSubstr("PELLORA_PreviewStream, lHandle: 0"));
}

TEST_F(PreviewExportsTest, ShowsNoCredentialsOfASinglePreviewInTheLog)
{
    tagPELLORA_PREVIEW_PARAM param = previewParam();
    char address[] = "rtsp://admin:secret@192.0.2.7/a";
    param.url = address;

    EXPECT_TRUE(delivers(1, [&] { EXPECT_EQ(PELLORA_PreviewStream(m_lHandle, param), 1); }));

    for (const support::LogLine &line : m_log.lines()) {
        EXPECT_THAT(line.message, Not(HasSubstr("secret")));
        EXPECT_THAT(line.message, Not(HasSubstr("admin")));
    }
    EXPECT_THAT(m_log.first().message, HasSubstr("192.0.2.7/a"));
}

struct CutAddress {
    const char *name;
    const char *beginning;
    const char *end;
    const char *shown;
};

class CutAddressTest : public PreviewFixture, public testing::WithParamInterface<CutAddress>
{
};

TEST_P(CutAddressTest, ShowsNothingBehindSchemeAndHost)
{
    std::string address = GetParam().beginning + std::string(2000, 'x') + GetParam().end;
    tagPELLORA_PREVIEW_PARAM param = previewParam();
    param.url = address.data();

    EXPECT_TRUE(delivers(1, [&] { EXPECT_EQ(PELLORA_PreviewStream(m_lHandle, param), 1); }));

    const std::string message = m_log.first().message;
    EXPECT_EQ(message.substr(message.find("url: ")), std::string("url: ") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CutAddressTest,
    testing::Values(CutAddress{"InThePassword", "rtsp://admin:secret", "@192.0.2.7/live", "rtsp://***"},
                    CutAddress{"InAPasswordWithASlash", "rtsp://admin:sec/secret", "@192.0.2.7/live", "rtsp://***"},
                    CutAddress{"InThePathBehindCredentials", "rtsp://admin:secret@192.0.2.7:554/secret", "",
                               "rtsp://***192.0.2.7:554/***"},
                    CutAddress{"InThePath", "rtsp://192.0.2.7/secret", "", "rtsp://192.0.2.7/***"},
                    CutAddress{"InTheQuery", "rtsp://192.0.2.7/live?password=secret", "", "rtsp://192.0.2.7/***"},
                    CutAddress{"WithoutAScheme", "admin:secret", "@192.0.2.7", "***"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(PreviewExportsTest, LetsTheHostReuseItsAddressAtOnce)
{
    doubles::hold("SELVIK_DCM_StartPreview");
    char address[] = "rtsp://192.0.2.7/a";
    // Both workers are busy, so that the start has to wait in the queue.
    tagPELLORA_BATCH_PREVIEW_PARAM busy = batchOf(3);
    busy.struPreviewParam[2].url = address;
    EXPECT_EQ(PELLORA_BatchPreviewStream(m_lHandle, busy, nullptr), 1);
    ASSERT_TRUE(untilHeld("SELVIK_DCM_StartPreview", 2));

    std::memset(address, 'x', sizeof(address) - 1);
    doubles::letAllThrough();

    EXPECT_TRUE(until([] { return doubles::startRequests().size() == 3; }));
    EXPECT_EQ(doubles::startRequests()[2].url, "rtsp://192.0.2.7/a");
    EXPECT_TRUE(until([this] { return m_notices.at(2)->count() >= 1; }));
}

TEST_F(PreviewExportsTest, FailsAnAddressThatIsTooLongWithoutAskingTheDevice)
{
    listen();
    std::string longest = "rtsp://admin:secret@192.0.2.7/" + std::string(300, 'a');
    longest.resize(256);
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(1);
    batch.struPreviewParam[0].url = longest.data();

    EXPECT_EQ(PELLORA_BatchPreviewStream(m_lHandle, batch, nullptr), 1);

    EXPECT_TRUE(until([] { return !s_told.empty(); }));
    EXPECT_THAT(told(), ElementsAre("0 7/1 0"));
    EXPECT_THAT(newCalls(), IsEmpty());
    EXPECT_THAT(m_log.texts(), Contains(testing::StartsWith("ERROR ")));
    for (const support::LogLine &line : m_log.lines()) {
        EXPECT_THAT(line.message, Not(HasSubstr("secret")));
    }
}

TEST_F(PreviewExportsTest, TakesTheLongestAddress)
{
    std::string longest(255, 'a');
    tagPELLORA_BATCH_PREVIEW_PARAM batch = batchOf(1);
    batch.struPreviewParam[0].url = longest.data();

    EXPECT_TRUE(delivers(1, [&] { EXPECT_EQ(PELLORA_BatchPreviewStream(m_lHandle, batch, nullptr), 1); }));

    EXPECT_EQ(doubles::startRequests().front().url, longest);
}

// ---- analysis data ----

TEST_F(PreviewExportsTest, SwitchesAnalysisDataWherePortsAreOpen)
{
    const long lFirst = startIn(2);
    startIn(4);
    const long lThird = startIn(7);
    sendHeader(lThird);
    sendHeader(lFirst);
    doubles::clearCalls();
    m_log.clear();

    EXPECT_EQ(PELLORA_SetIntelData(m_lHandle, 3), 1);
    EXPECT_EQ(PELLORA_SetIntelData(m_lHandle, 0), 1);

    // By pane, whichever port came first.
    EXPECT_EQ(newCalls(), (Texts{"Kavun_RenderPrivateData(1, 1, 1)", "Kavun_RenderPrivateData(0, 1, 1)",
                                 "Kavun_RenderPrivateData(1, 1, 0)", "Kavun_RenderPrivateData(0, 1, 0)"}));
    EXPECT_EQ(callsWith(m_log.texts(), "INFO Kavun_RenderPrivateData error: 0.").size(), 4U);
}

} // namespace
