// The tasks that start and stop previews, and the pool they run on, by themselves.

#include "VideoWindow/StopTakeStreamTask.h"
#include "VideoWindow/TakeStreamMgr.h"
#include "VideoWindow/TakeStreamTask.h"
#include "tests/doubles/DoubleControl.h"
#include "tests/support/HostWindow.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProcessThreads.h"

#include <QMetaMethod>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using pellora::StopTakeStreamTask;
using pellora::TakeStreamMgr;
using pellora::TakeStreamTask;
using publicdatacontroller::ThreadTask;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

constexpr unsigned kLong = 20000;
const char *const kStartRun = "void __cdecl pellora::TakeStreamTask::run(void)";
const char *const kStopRun = "void __cdecl pellora::StopTakeStreamTask::run(void)";

MATCHER_P3(IsTaskLine, level, function, message, "")
{
    return arg.level == level && arg.function == function && arg.message == message &&
           arg.file == "VideoWindow\\TakeStreamMgr" && arg.line > 0 && arg.logger == "root";
}

/** Says when it is run and when it is deleted. */
class MarkingTask : public ThreadTask
{
public:
    explicit MarkingTask(std::atomic<int> &nRun, std::atomic<int> &nDeleted) : m_nRun(nRun), m_nDeleted(nDeleted) {}
    ~MarkingTask() override
    {
        ++m_nDeleted;
    }
    void run() override
    {
        ++m_nRun;
    }

private:
    std::atomic<int> &m_nRun;
    std::atomic<int> &m_nDeleted;
};

class TakeStreamTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        support::startLogger();
        if (s_firstUse.empty()) {
            const support::LogCapture log;
            std::thread([] { s_pFirst = TakeStreamMgr::getInstance(); }).join();
            s_firstUse = log.lines();
        }
    }

    static void TearDownTestSuite()
    {
        support::stopLogger();
    }

    void SetUp() override
    {
        doubles::reset();
        m_log.clear();
        m_request.channel = 3;
        m_request.streamType = 1;
        m_request.word16 = 1;
        m_request.user = this;
    }

    void TearDown() override
    {
        doubles::letAllThrough();
        TakeStreamMgr::getInstance()->stopThreadPool();
        EXPECT_THAT(doubles::openPreviews(), IsEmpty());
    }

    /** A start task that keeps its results here; let go at the end of the test. */
    TakeStreamTask &newStart(long lUserID = 7)
    {
        auto *const pTask = new TakeStreamTask(lUserID, &m_request, nullptr);
        m_tasks.emplace_back(pTask);
        TakeStreamTask &task = *pTask;
        QObject::connect(&task, &TakeStreamTask::signalTakeStreamResult, [this](LONG lPreviewHandel) {
            m_lResult = lPreviewHandel;
            m_nResultThread = GetCurrentThreadId();
            ++m_nResults;
        });
        return task;
    }

    /** Ends the pool while the device holds its threads, and lets them go when it has closed its queue. */
    static void stopPoolOverRunningTasks()
    {
        std::atomic<bool> bStopped{false};
        std::thread stopper([&bStopped] {
            TakeStreamMgr::getInstance()->stopThreadPool();
            bStopped = true;
        });
        // As long as the device does not answer, nothing may let it go on.
        EXPECT_FALSE(support::pumpUntil([&bStopped] { return bStopped.load(); }, 500));
        doubles::letAllThrough();
        stopper.join();
    }

    void stopWhatRuns()
    {
        for (const long lPreview : doubles::openPreviews()) {
            SELVIK_DCM_StopPreview(lPreview);
        }
    }

    static std::vector<support::LogLine> s_firstUse;
    static TakeStreamMgr *s_pFirst;

    SELVIK_DCM_PREVIEW_INFO m_request = {};
    std::vector<pellora::PreviewStart::Owned> m_tasks;
    std::atomic<long> m_lResult{-99};
    std::atomic<unsigned long> m_nResultThread{0};
    std::atomic<int> m_nResults{0};
    support::LogCapture m_log;
};

std::vector<support::LogLine> TakeStreamTest::s_firstUse;
TakeStreamMgr *TakeStreamTest::s_pFirst = nullptr;

// ---- start ----

TEST_F(TakeStreamTest, StartsThePreviewAndTellsItsHandle)
{
    newStart().run();

    const std::vector<long> previews = doubles::openPreviews();
    ASSERT_EQ(previews.size(), 1U);
    EXPECT_EQ(m_lResult, previews.front());
    EXPECT_EQ(m_nResults, 1);
    EXPECT_THAT(m_log.lines(), ElementsAre(IsTaskLine("INFO", kStartRun,
                                                      "SELVIK_DCM_StartPreview success, userID: 7, previewHandel: " +
                                                          std::to_string(previews.front()) + ".")));
    stopWhatRuns();
}

TEST_F(TakeStreamTest, HandsTheRequestOverByteForByte)
{
    std::memset(m_request.reserved40, 0x5A, sizeof(m_request.reserved40));
    std::memset(m_request.reserved56, 0xA5, sizeof(m_request.reserved56));

    newStart(41).run();

    ASSERT_EQ(doubles::startRequests().size(), 1U);
    const doubles::StartRequest request = doubles::startRequests().front();
    EXPECT_EQ(request.userID, 41);
    EXPECT_EQ(request.bytes, std::string(reinterpret_cast<const char *>(&m_request), sizeof(m_request)));
    stopWhatRuns();
}

class FailedStartTest : public TakeStreamTest, public testing::WithParamInterface<long>
{
};

TEST_P(FailedStartTest, TellsTheNegativeHandleAndLogsTheLastError)
{
    doubles::script("SELVIK_DCM_StartPreview", {6});
    doubles::answerStarts({GetParam()});

    newStart().run();

    EXPECT_EQ(m_lResult, GetParam());
    EXPECT_EQ(m_nResults, 1);
    EXPECT_THAT(m_log.lines(), ElementsAre(IsTaskLine("ERROR", kStartRun,
                                                      "SELVIK_DCM_StartPreview error: 6, userID: 7, previewHandel: " +
                                                          std::to_string(GetParam()) + ".")));
    EXPECT_THAT(doubles::callTexts(),
                ElementsAre(testing::StartsWith("SELVIK_DCM_StartPreview(7, "), "SELVIK_DCM_GetLastError()"));
}

INSTANTIATE_TEST_SUITE_P(EveryNegativeNumber, FailedStartTest, testing::Values(-1L, -2L, -2147483647L),
                         [](const auto &number) { return "Minus" + std::to_string(-number.param); });

// ---- addresses ----

TEST_F(TakeStreamTest, KeepsANullAddressNull)
{
    newStart().run();

    EXPECT_FALSE(doubles::startRequests().front().bUrl);
    stopWhatRuns();
}

TEST_F(TakeStreamTest, KeepsItsOwnCopyOfTheAddress)
{
    std::string address = "rtsp://192.0.2.7/live";
    m_request.url = address.c_str();
    TakeStreamTask &task = newStart();
    address.assign(address.size(), 'x');
    m_request.url = nullptr;

    task.run();

    EXPECT_EQ(doubles::startRequests().front().url, "rtsp://192.0.2.7/live");
    const char *pGiven = nullptr;
    std::memcpy(&pGiven, doubles::startRequests().front().bytes.data() + 48, sizeof(pGiven));
    EXPECT_NE(pGiven, address.c_str());
    stopWhatRuns();
}

TEST_F(TakeStreamTest, HandsAnEmptyAddressOver)
{
    m_request.url = "";

    newStart().run();

    EXPECT_TRUE(doubles::startRequests().front().bUrl);
    EXPECT_EQ(doubles::startRequests().front().url, "");
    stopWhatRuns();
}

TEST_F(TakeStreamTest, HandsTheLongestAddressOverWhole)
{
    const std::string address(255, 'a');
    m_request.url = address.c_str();

    newStart().run();

    EXPECT_EQ(doubles::startRequests().front().url, address);
    stopWhatRuns();
}

class LongAddressTest : public TakeStreamTest, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(LongAddressTest, FailsWithoutAskingTheDevice)
{
    const std::string address = "rtsp://user:secret@192.0.2.7/" + std::string(GetParam() - 29, 'a');
    ASSERT_EQ(address.size(), GetParam());
    m_request.url = address.c_str();

    newStart().run();

    EXPECT_EQ(m_lResult, -1);
    EXPECT_EQ(m_nResults, 1);
    EXPECT_THAT(doubles::callTexts(), IsEmpty());
    ASSERT_EQ(m_log.lines().size(), 1U);
    EXPECT_EQ(m_log.lines().front().level, "ERROR");
    EXPECT_THAT(m_log.lines().front().message, testing::Not(testing::HasSubstr("secret")));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongAddressTest, testing::Values(256U, 257U, 100000U));

// ---- stop ----

TEST_F(TakeStreamTest, StopsThePreview)
{
    newStart().run();
    const long lPreview = m_lResult;
    m_log.clear();
    StopTakeStreamTask stop(lPreview);

    EXPECT_TRUE(stop.needDelete());
    stop.run();

    EXPECT_THAT(doubles::openPreviews(), IsEmpty());
    EXPECT_THAT(
        m_log.lines(),
        ElementsAre(IsTaskLine("INFO", kStopRun,
                               "SELVIK_DCM_StopPreview success, previewHandel: " + std::to_string(lPreview) + ".")));
}

TEST_F(TakeStreamTest, OnlyLogsAFailedStop)
{
    doubles::script("SELVIK_DCM_StopPreview", {2});
    StopTakeStreamTask stop(31);

    stop.run();

    EXPECT_THAT(doubles::callTexts(), ElementsAre("SELVIK_DCM_StopPreview(31)", "SELVIK_DCM_GetLastError()"));
    EXPECT_THAT(m_log.lines(),
                ElementsAre(IsTaskLine("ERROR", kStopRun, "SELVIK_DCM_StopPreview error: 2, previewHandel: 31.")));
}

// ---- the meta-object ----

TEST_F(TakeStreamTest, HasTheMetaObjectThatOthersKnow)
{
    TakeStreamTask &task = newStart();
    const QMetaObject *pMeta = task.metaObject();

    EXPECT_STREQ(pMeta->className(), "pellora::TakeStreamTask");
    ASSERT_EQ(pMeta->methodCount() - pMeta->methodOffset(), 1);
    const QMetaMethod signal = pMeta->method(pMeta->methodOffset());
    EXPECT_EQ(signal.methodType(), QMetaMethod::Signal);
    EXPECT_EQ(signal.methodSignature(), "signalTakeStreamResult(LONG)");
    EXPECT_THAT(signal.parameterNames(), ElementsAre("lPreviewHandel"));
    EXPECT_EQ(task.qt_metacast("publicdatacontroller::ThreadTask"),
              static_cast<void *>(static_cast<ThreadTask *>(&task)));
}

// ---- the manager and its pool ----

TEST_F(TakeStreamTest, IsOneInstanceThatSaysWhereItIs)
{
    EXPECT_EQ(TakeStreamMgr::getInstance(), s_pFirst);
    ASSERT_EQ(s_firstUse.size(), 1U);
    EXPECT_EQ(s_firstUse.front().level, "INFO");
    EXPECT_EQ(s_firstUse.front().file, "VideoWindow\\TakeStreamMgr");
    char expected[64];
    std::snprintf(expected, sizeof(expected), "TakeStreamMgr: %016llX", reinterpret_cast<unsigned long long>(s_pFirst));
    EXPECT_EQ(s_firstUse.front().message, expected);
}

TEST_F(TakeStreamTest, MakesOnePoolOfTwoThreads)
{
    const std::size_t nBefore = support::processThreads();

    TakeStreamMgr::getInstance()->startThreadPool();
    TakeStreamMgr::getInstance()->startThreadPool();
    EXPECT_EQ(support::processThreads(), nBefore + 2);

    TakeStreamMgr::getInstance()->stopThreadPool();
    EXPECT_TRUE(support::waitForThreads(nBefore, kLong)) << support::processThreads();
    TakeStreamMgr::getInstance()->stopThreadPool();
}

TEST_F(TakeStreamTest, RunsTwoTasksAtATimeInTheirOrder)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    doubles::hold("SELVIK_DCM_StopPreview");
    for (const long lPreview : {100L, 101L, 102L}) {
        EXPECT_TRUE(TakeStreamMgr::getInstance()->addTask(new StopTakeStreamTask(lPreview)));
    }
    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StopPreview") == 2; }, kLong));
    EXPECT_THAT(doubles::callTexts(),
                testing::UnorderedElementsAre("SELVIK_DCM_StopPreview(100)", "SELVIK_DCM_StopPreview(101)"));

    doubles::letThrough("SELVIK_DCM_StopPreview", 1);

    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StopPreview") == 2; }, kLong));
    EXPECT_THAT(doubles::callTexts(), testing::Contains("SELVIK_DCM_StopPreview(102)"));
}

class NoPoolTest : public TakeStreamTest, public testing::WithParamInterface<bool>
{
};

TEST_P(NoPoolTest, NeitherRunsNorDeletesATask)
{
    if (GetParam()) {
        TakeStreamMgr::getInstance()->startThreadPool();
        TakeStreamMgr::getInstance()->stopThreadPool();
    }
    std::atomic<int> nRun{0};
    std::atomic<int> nDeleted{0};
    auto pTask = std::make_unique<MarkingTask>(nRun, nDeleted);

    EXPECT_FALSE(TakeStreamMgr::getInstance()->addTask(pTask.get()));

    // A pool that comes later knows nothing of it.
    TakeStreamMgr::getInstance()->startThreadPool();
    TakeStreamMgr::getInstance()->stopThreadPool();
    EXPECT_EQ(nRun, 0);
    EXPECT_EQ(nDeleted, 0);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfter, NoPoolTest, testing::Bool(),
                         [](const auto &after) { return after.param ? "AfterThePool" : "BeforeThePool"; });

TEST_F(TakeStreamTest, RunsAndDeletesATaskThatIsThePools)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    std::atomic<int> nRun{0};
    std::atomic<int> nDeleted{0};

    EXPECT_TRUE(TakeStreamMgr::getInstance()->addTask(new MarkingTask(nRun, nDeleted)));

    EXPECT_TRUE(support::pumpUntil([&] { return nDeleted == 1; }, kLong));
    EXPECT_EQ(nRun, 1);
}

TEST_F(TakeStreamTest, EmitsTheResultOnAThreadOfThePoolAndLeavesTheTaskToItsOwner)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    TakeStreamTask &task = newStart();

    TakeStreamMgr::getInstance()->queueStart(task);

    EXPECT_TRUE(task.isQueued());
    EXPECT_FALSE(task.needDelete());
    EXPECT_TRUE(support::pumpUntil([&] { return m_nResults == 1; }, kLong));
    EXPECT_NE(m_nResultThread, GetCurrentThreadId());
    EXPECT_EQ(m_nResultThread, doubles::startRequests().front().threadId);
    TakeStreamMgr::getInstance()->stopThreadPool();
    EXPECT_EQ(task.takeResult(), std::optional<long>(m_lResult));
    stopWhatRuns();
}

TEST_F(TakeStreamTest, EndsItsPoolOnlyWhenARunningStartHasToldItsResult)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    doubles::hold("SELVIK_DCM_StartPreview");
    TakeStreamMgr::getInstance()->queueStart(newStart());
    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StartPreview") == 1; }, kLong));

    stopPoolOverRunningTasks();

    EXPECT_EQ(m_nResults, 1);
    EXPECT_GE(m_lResult, 0);
    stopWhatRuns();
}

TEST_F(TakeStreamTest, AnswersQueuedStartsAndCarriesQueuedStopsOutWhenThePoolEnds)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    newStart().run();
    const long lPreview = m_lResult;
    m_nResults = 0;
    doubles::hold("SELVIK_DCM_StopPreview");
    TakeStreamMgr::getInstance()->queueStop(900);
    TakeStreamMgr::getInstance()->queueStop(901);
    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StopPreview") == 2; }, kLong));
    TakeStreamMgr::getInstance()->queueStart(newStart());
    TakeStreamMgr::getInstance()->queueStop(lPreview);
    doubles::clearCalls();

    stopPoolOverRunningTasks();

    EXPECT_EQ(m_nResults, 1);
    EXPECT_EQ(m_lResult, -1);
    EXPECT_THAT(doubles::callTexts(), testing::Contains("SELVIK_DCM_StopPreview(" + std::to_string(lPreview) + ")"));
    EXPECT_THAT(doubles::callTexts(), testing::Not(testing::Contains(testing::StartsWith("SELVIK_DCM_StartPreview"))));
    EXPECT_THAT(doubles::openPreviews(), IsEmpty());
}

TEST_F(TakeStreamTest, DropsOtherQueuedTasksWhenThePoolEnds)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    doubles::hold("SELVIK_DCM_StopPreview");
    TakeStreamMgr::getInstance()->queueStop(900);
    TakeStreamMgr::getInstance()->queueStop(901);
    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StopPreview") == 2; }, kLong));
    std::atomic<int> nRun{0};
    std::atomic<int> nDeleted{0};
    auto pTask = std::make_unique<MarkingTask>(nRun, nDeleted);
    TakeStreamMgr::getInstance()->addTask(pTask.get());

    stopPoolOverRunningTasks();

    EXPECT_EQ(nRun, 0);
    EXPECT_EQ(nDeleted, 0);
}

// ---- a start that nobody waits for ----

TEST_F(TakeStreamTest, StopsItselfWhatItsOwnerHasGivenUp)
{
    TakeStreamMgr::getInstance()->startThreadPool();
    doubles::hold("SELVIK_DCM_StartPreview");
    TakeStreamTask &task = newStart();
    TakeStreamMgr::getInstance()->queueStart(task);
    ASSERT_TRUE(support::pumpUntil([] { return doubles::heldCalls("SELVIK_DCM_StartPreview") == 1; }, kLong));
    std::atomic<int> nDeleted{0};
    QObject::connect(&task, &QObject::destroyed, [&nDeleted] { ++nDeleted; });

    m_tasks.clear();
    EXPECT_EQ(nDeleted, 0);
    doubles::letAllThrough();

    EXPECT_TRUE(support::pumpUntil([&] { return nDeleted == 1; }, kLong));
    EXPECT_EQ(m_nResults, 0);
    EXPECT_EQ(doubles::startedPreviews(), 1U);
    EXPECT_EQ(doubles::stoppedPreviews(), 1U);
}

TEST_F(TakeStreamTest, DoesNotEvenStartWhatItsOwnerHasGivenUpBefore)
{
    TakeStreamTask &task = newStart();
    task.setQueued(true);
    std::atomic<int> nDeleted{0};
    QObject::connect(&task, &QObject::destroyed, [&nDeleted] { ++nDeleted; });
    m_tasks.clear();
    EXPECT_EQ(nDeleted, 0);

    task.run();

    EXPECT_EQ(nDeleted, 1);
    EXPECT_EQ(m_nResults, 0);
    EXPECT_THAT(doubles::callTexts(), IsEmpty());
}

TEST_F(TakeStreamTest, IsDeletedWithItsOwnerWhenNoPoolHasIt)
{
    TakeStreamMgr::getInstance()->queueStart(newStart());
    std::atomic<int> nDeleted{0};
    QObject::connect(dynamic_cast<QObject *>(m_tasks.back().get()), &QObject::destroyed, [&nDeleted] { ++nDeleted; });

    m_tasks.clear();

    EXPECT_EQ(nDeleted, 1);
}

TEST_F(TakeStreamTest, IsStoppedByAnOwnerWhoLetsGoAfterTheResult)
{
    TakeStreamTask &task = newStart();
    task.setQueued(true);
    task.run();
    EXPECT_THAT(doubles::openPreviews(), ElementsAre(m_lResult.load()));

    m_tasks.clear();

    EXPECT_THAT(doubles::openPreviews(), IsEmpty());
}

TEST_F(TakeStreamTest, LeavesAPreviewToTheOwnerWhoHasTakenItsResult)
{
    TakeStreamTask &task = newStart();
    task.setQueued(true);
    task.run();
    EXPECT_EQ(task.takeResult(), std::optional<long>(m_lResult));

    m_tasks.clear();

    EXPECT_THAT(doubles::openPreviews(), ElementsAre(m_lResult.load()));
    stopWhatRuns();
}

TEST_F(TakeStreamTest, AnswersAStartInWhichTheDeviceLibraryThrows)
{
    doubles::whenCalled("SELVIK_DCM_StartPreview", [] { throw std::bad_alloc(); });
    TakeStreamTask &task = newStart();

    task.run();

    doubles::whenCalled("SELVIK_DCM_StartPreview", nullptr);
    EXPECT_EQ(m_nResults, 1);
    EXPECT_EQ(m_lResult, -1);
    EXPECT_THAT(m_log.lines(), testing::Contains(IsTaskLine("ERROR", kStartRun, "exception: std::bad_alloc")));
}

TEST_F(TakeStreamTest, SurvivesAStopInWhichTheDeviceLibraryThrows)
{
    doubles::whenCalled("SELVIK_DCM_StopPreview", [] { throw std::bad_alloc(); });

    StopTakeStreamTask(5).run();

    doubles::whenCalled("SELVIK_DCM_StopPreview", nullptr);
    EXPECT_THAT(m_log.lines(), testing::Contains(IsTaskLine("ERROR", kStopRun, "exception: std::bad_alloc")));
}

} // namespace
