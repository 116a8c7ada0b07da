// The host thread object, the interruptible wait, the mutex and its guards,
// and the reference-counted callable that carries a thread's body.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "TestRoot.h"
#include "TestUtil.h"
#include "platform/GThread.h"
#include "platform/NorvFunction.h"
#include "platform/NorvMutex.h"
#include "platform/NorvTime.h"
#include "platform/NorvHostSim.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread body with hooks that records what ran, in which order.
class Worker {
public:
    explicit Worker(std::chrono::microseconds p_objPass = std::chrono::microseconds(0)) : m_objPass(p_objPass) {}

    int onStart() {
        m_nTid.store(currentThreadId());
        char szName[32] = {};
        pthread_getname_np(pthread_self(), szName, sizeof(szName));
        m_strThreadName = szName;
        m_nStarts.fetch_add(1);
        m_nPassesAtStart.store(m_nPassesDone.load());
        return 0;
    }
    int body() {
        m_nPassesBegun.fetch_add(1);
        m_bInBody.store(true);
        if (m_objPass.count() > 0) std::this_thread::sleep_for(m_objPass);
        if (m_bWaitInBody.load()) NorvTime::wait(NorvTime(30, 0));
        m_bInBody.store(false);
        m_nPassesDone.fetch_add(1);
        return 7;  // ignored by the loop
    }
    int onStop() {
        m_nStops.fetch_add(1);
        m_bStopSawBodyIdle.store(!m_bInBody.load() && m_nPassesBegun.load() == m_nPassesDone.load());
        return 0;
    }

    GThread* make(const std::string& p_strName = "Worker") {
        return new GThread(function<int>(this, &Worker::body), p_strName, function<int>(this, &Worker::onStart),
                           function<int>(this, &Worker::onStop));
    }

    std::chrono::microseconds m_objPass;
    std::atomic<pid_t> m_nTid{0};   // the loop's thread, set by onStart
    std::string m_strThreadName;  // written by onStart, read after stop()
    std::atomic<bool> m_bWaitInBody{false};
    std::atomic<bool> m_bInBody{false};
    std::atomic<int> m_nPassesBegun{0};
    std::atomic<int> m_nPassesDone{0};
    std::atomic<int> m_nStarts{0};
    std::atomic<int> m_nStops{0};
    std::atomic<int> m_nPassesAtStart{-1};
    std::atomic<bool> m_bStopSawBodyIdle{false};
};

// ------------------------------------------------------------------ GThread

TEST(GThreadTest, StopWaitsForThePassInProgress) {
    Worker objWorker(std::chrono::milliseconds(50));
    std::unique_ptr<GThread> pThread(objWorker.make());
    ASSERT_TRUE(pThread->start());
    ASSERT_TRUE(eventually([&] { return objWorker.m_bInBody.load(); }));
    // Counted with the loop's thread running (ThreadSanitizer adds a thread of
    // its own with the first thread a process starts).
    const int nThreadsRunning = processThreadCount();

    EXPECT_TRUE(pThread->stop());
    // The pass that was mid-body when stop() was called has returned.
    EXPECT_FALSE(objWorker.m_bInBody.load());
    const int nDone = objWorker.m_nPassesDone.load();
    EXPECT_EQ(objWorker.m_nPassesBegun.load(), nDone);
    EXPECT_GE(nDone, 1);
    EXPECT_EQ(1, objWorker.m_nStarts.load());
    EXPECT_EQ(0, objWorker.m_nPassesAtStart.load());
    EXPECT_EQ(1, objWorker.m_nStops.load());
    EXPECT_TRUE(objWorker.m_bStopSawBodyIdle.load());

    // The loop's thread is gone (under qemu-user its host thread ends a little
    // after the join), so no pass can follow.
    EXPECT_TRUE(eventually([&] { return processThreadCount() < nThreadsRunning; }));
    EXPECT_EQ(nDone, objWorker.m_nPassesDone.load());
    EXPECT_EQ(nDone, objWorker.m_nPassesBegun.load());
}

TEST(GThreadTest, StartStopStartAgain) {
    Worker objWorker;
    std::unique_ptr<GThread> pThread(objWorker.make("AVeryLongThreadNameIndeed"));
    for (int nRound = 1; nRound <= 3; ++nRound) {
        const int nBefore = objWorker.m_nPassesDone.load();
        ASSERT_TRUE(pThread->start()) << nRound;
        EXPECT_FALSE(pThread->start()) << "second start while running";
        ASSERT_TRUE(eventually([&] { return objWorker.m_nPassesDone.load() > nBefore + 10; }));
        EXPECT_TRUE(pThread->stop());
        // The thread carries its name as far as the kernel keeps it (15 characters).
        EXPECT_EQ("AVeryLongThread", objWorker.m_strThreadName);
        EXPECT_EQ(nRound, objWorker.m_nStarts.load());
        EXPECT_EQ(nRound, objWorker.m_nStops.load());
    }
    const int nAfter = objWorker.m_nPassesDone.load();
    EXPECT_TRUE(pThread->stop());
    EXPECT_EQ(nAfter, objWorker.m_nPassesDone.load());
    EXPECT_EQ(3, objWorker.m_nStops.load());
}

TEST(GThreadTest, StopWithoutStartAndDestroyRunning) {
    Worker objWorker;
    {
        std::unique_ptr<GThread> pThread(objWorker.make());
        EXPECT_TRUE(pThread->stop());
        EXPECT_TRUE(pThread->stop());
    }
    EXPECT_EQ(0, objWorker.m_nStarts.load());
    EXPECT_EQ(0, objWorker.m_nPassesBegun.load());
    {
        std::unique_ptr<GThread> pThread(objWorker.make());
        ASSERT_TRUE(pThread->start());
        ASSERT_TRUE(eventually([&] { return objWorker.m_nPassesDone.load() > 0; }));
    }  // the destructor stops and joins
    EXPECT_EQ(1, objWorker.m_nStops.load());
    EXPECT_EQ(objWorker.m_nPassesBegun.load(), objWorker.m_nPassesDone.load());
}

TEST(GThreadTest, EmptyFunBodyRunsAndStops) {
    EXPECT_EQ(0, GThread::emptyFun());
    GThread objThread(function<int>(&GThread::emptyFun), "Empty", function<int>(&GThread::emptyFun),
                      function<int>(&GThread::emptyFun));
    ASSERT_TRUE(objThread.start());
    EXPECT_TRUE(objThread.stop());
}

TEST(GThreadTest, WaitIsCutShortByStop) {
    TestRoot objRoot(1);  // real-time waits, count from zero
    Worker objWorker;
    objWorker.m_bWaitInBody.store(true);
    std::unique_ptr<GThread> pThread(objWorker.make());
    ASSERT_TRUE(pThread->start());
    ASSERT_TRUE(eventually([&] { return NorvTimeSim::waitCount() > 0; }));
    // Asleep in the wait, so stop() has to wake it.
    ASSERT_TRUE(eventually([&] { return 'S' == threadStateOf(objWorker.m_nTid.load()); }));
    const auto objStart = Clock::now();
    EXPECT_TRUE(pThread->stop());
    EXPECT_LT(Clock::now() - objStart, std::chrono::seconds(5));  // not the 30 s asked for
    EXPECT_EQ(1, objWorker.m_nPassesDone.load());
    EXPECT_EQ(1u, NorvTimeSim::waitCount());
}

TEST(GThreadTest, StopIsPendingOnlyOnItsOwnThread) {
    EXPECT_FALSE(GThreadSim::currentThreadStopping());
    struct Probe {
        std::atomic<bool> bEntered{false};
        std::atomic<pid_t> nTid{0};
        std::atomic<int> nSawStopping{-1};
        int body() {
            nTid.store(currentThreadId());
            bEntered.store(true);
            GThreadSim::sleepInterruptible(20LL * 1000 * 1000);
            nSawStopping.store(GThreadSim::currentThreadStopping() ? 1 : 0);
            return 0;
        }
    } stProbe;
    GThread objThread(function<int>(&stProbe, &Probe::body), "Probe", function<int>(&GThread::emptyFun),
                      function<int>(&GThread::emptyFun));
    ASSERT_TRUE(objThread.start());
    // A stop that came before the first pass would end the loop without one.
    ASSERT_TRUE(eventually([&] { return stProbe.bEntered.load(); }));
    ASSERT_TRUE(eventually([&] { return 'S' == threadStateOf(stProbe.nTid.load()); }));
    const auto objStart = Clock::now();
    EXPECT_TRUE(objThread.stop());
    EXPECT_LT(Clock::now() - objStart, std::chrono::seconds(5));
    // The body woke early and saw the pending stop on its own thread.
    EXPECT_EQ(1, stProbe.nSawStopping.load());
    EXPECT_FALSE(GThreadSim::currentThreadStopping());

    // Off any GThread the sleep is not interruptible and lasts its span.
    const auto objSleep = Clock::now();
    GThreadSim::sleepInterruptible(20 * 1000);
    EXPECT_GE(Clock::now() - objSleep, std::chrono::milliseconds(20));
}

// -------------------------------------------------------------------- mutex

TEST(NorvMutexTest, GuardsExcludeEachOther) {
    NorvMutex objMutex;
    long nCounter = 0;  // plain: ThreadSanitizer reports any access outside the lock
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 4; ++t) {
        vecThreads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                NorvMutexManager objGuard(objMutex, __FILE__, __LINE__);
                ++nCounter;
            }
        });
    }
    for (std::thread& objThread : vecThreads) objThread.join();
    EXPECT_EQ(20000, nCounter);
}

// ------------------------------------------------------ callable and refcount

struct Counter {
    std::atomic<int> calls{0};
    int hit() { return calls.fetch_add(1) + 1; }
};

TEST(NorvFunctionTest, CopiesShareOneTargetAcrossThreads) {
    Counter objCounter;
    std::unique_ptr<function<int>> pOriginal(new function<int>(&objCounter, &Counter::hit));
    std::atomic<int> nCopied{0};
    std::atomic<bool> bGo{false};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 8; ++t) {
        // A SafePointer's destructor may throw, so a thread's closure cannot
        // own one; each thread takes its own copy first thing.
        vecThreads.emplace_back([&pOriginal, &nCopied, &bGo, t] {
            function<int> fnMine(*pOriginal);
            nCopied.fetch_add(1);
            while (!bGo.load()) std::this_thread::yield();
            function<int> fnLocal(&GThread::emptyFun);
            for (int i = 0; i < 200; ++i) {
                function<int> fnCopy(fnMine);
                fnLocal = fnCopy;  // drops the previous target's reference
                if (t % 2) fnMine = fnLocal;
                fnLocal();
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return 8 == nCopied.load(); }));
    pOriginal.reset();  // the original goes first; the copies keep the target alive
    bGo.store(true);
    for (std::thread& objThread : vecThreads) objThread.join();
    EXPECT_EQ(8 * 200, objCounter.calls.load());
    // Leaks or double frees of the shared target show under the sanitizers.
}

TEST(NorvFunctionTest, FreeAndMemberTargetsAndSelfAssignment) {
    Counter objCounter;
    function<int> fnMember(&objCounter, &Counter::hit);
    function<int> fnFree(&GThread::emptyFun);
    EXPECT_EQ(1, fnMember());
    EXPECT_EQ(0, fnFree());
    function<int>& fnSame = fnMember;
    fnMember = fnSame;
    EXPECT_EQ(2, fnMember());
    fnFree = fnMember;
    EXPECT_EQ(3, fnFree());
    fnMember = function<int>(&GThread::emptyFun);
    EXPECT_EQ(0, fnMember());
    EXPECT_EQ(4, fnFree());
}

// The state a SafePointer is left in once it has been destroyed: both
// members null. Built in plain storage, because reading an object after its
// destructor ran is undefined and the optimiser may drop the destructor's
// stores.
template <class T>
struct DeadPointer {
    alignas(SafePointer<T>) unsigned char bytes[sizeof(SafePointer<T>)] = {};
    SafePointer<T>& get() { return *std::launder(reinterpret_cast<SafePointer<T>*>(bytes)); }
};
static_assert(sizeof(SafePointer<int>) == 2 * sizeof(void*), "SafePointer is a target and a count record");

struct Payload {
    int value = 5;
};

// Drops the reference of a count record when a case ends, also when the case
// raises.
struct ReleaseOnExit {
    ref_count* pRc;
    const void* pTarget;
    ~ReleaseOnExit() noexcept(false) { RefCountManager::dec_reference(pRc, pTarget); }
};

struct ErrorCase {
    const char* name;
    std::function<void()> action;
    std::string message;  // what() of the NorvRuntimeError
    bool printed;         // also printed with "%s\n" first
};

std::ostream& operator<<(std::ostream& p_objOut, const ErrorCase& p_stCase) { return p_objOut << p_stCase.name; }

const std::string kPayload = std::string("SafePointer Report:") + typeid(Payload).name() + " ";
const std::string kCallable = std::string("SafePointer Report:") + typeid(norv_detail::callable<int>).name() + " ";

std::vector<ErrorCase> errorCases() {
    return {
        {"NullOriginal", [] { SafePointer<Payload> objP(nullptr); }, kPayload + "Construct from NULL original pointer",
         true},
        {"NullFreeFunction", [] { function<int> fn(static_cast<int (*)()>(nullptr)); },
         kCallable + "Construct from NULL original pointer", true},
        {"NullObject", [] { function<int> fn(static_cast<Counter*>(nullptr), &Counter::hit); },
         kCallable + "Construct from NULL original pointer", true},
        {"NullMemberFunction",
         [] {
             Counter objCounter;
             function<int> fn(&objCounter, static_cast<int (Counter::*)()>(nullptr));
         },
         kCallable + "Construct from NULL original pointer", true},
        {"CopyOfDestroyed",
         [] {
             DeadPointer<Payload> objDead;
             SafePointer<Payload> objCopy(objDead.get());
         },
         kPayload + "Construct from NULL <T>pointer", true},
        {"ArrowOnDestroyed",
         [] {
             DeadPointer<Payload> objDead;
             (void)objDead.get()->value;
         },
         kPayload + "Already destructed 1", true},
        {"StarOnDestroyed",
         [] {
             DeadPointer<Payload> objDead;
             (void)(*objDead.get()).value;
         },
         kPayload + "Already destructed 2", true},
        {"AssignFromDestroyed",
         [] {
             DeadPointer<Payload> objDead;
             SafePointer<Payload> objLive(new Payload);
             objLive = objDead.get();
         },
         kPayload + "Already destructed 3", true},
        {"IncOnForeignRecord",
         [] {
             Payload objA;
             Payload objB;
             ref_count* pRc = RefCountManager::create(&objA);
             const ReleaseOnExit stRelease{pRc, &objA};
             RefCountManager::inc_reference(pRc, &objB);
         },
         "not valid pointer in inc_reference ", false},
        {"IncOnNoRecord", [] { RefCountManager::inc_reference(nullptr, "x"); }, "not valid pointer in inc_reference ",
         false},
        {"DecOnForeignRecord",
         [] {
             Payload objA;
             Payload objB;
             ref_count* pRc = RefCountManager::create(&objA);
             const ReleaseOnExit stRelease{pRc, &objA};
             RefCountManager::dec_reference(pRc, &objB);
         },
         "not valid pointer in dec_reference", false},
    };
}

class SafePointerErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SafePointerErrorTest, RaisesWithItsReport) {
    const ErrorCase& c = GetParam();
    std::string strWhat = "(nothing raised)";
    testing::internal::CaptureStdout();
    try {
        c.action();
    } catch (const NorvRuntimeError& objError) {
        strWhat = objError.what();
    }
    const std::string strOut = flushedStdout();
    EXPECT_EQ(c.message, strWhat);
    EXPECT_EQ(c.printed ? c.message + "\n" : std::string(), strOut);
}

INSTANTIATE_TEST_SUITE_P(Table, SafePointerErrorTest, ::testing::ValuesIn(errorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& p_stInfo) {
                             return std::string(p_stInfo.param.name);
                         });

TEST(SafePointerTest, LastCopyDestroysTheTargetOnce) {
    static std::atomic<int> s_nAlive{0};
    struct Tracked {
        Tracked() { s_nAlive.fetch_add(1); }
        ~Tracked() { s_nAlive.fetch_sub(1); }
    };
    {
        SafePointer<Tracked> objA(new Tracked);
        std::vector<std::thread> vecThreads;
        for (int t = 0; t < 4; ++t)
            vecThreads.emplace_back([&objA] {
                for (int i = 0; i < 500; ++i) {
                    SafePointer<Tracked> objB(objA);
                    SafePointer<Tracked> objC(new Tracked);
                    objC = objB;
                }
            });
        for (std::thread& objThread : vecThreads) objThread.join();
        EXPECT_EQ(1, s_nAlive.load());
    }
    EXPECT_EQ(0, s_nAlive.load());
}

}  // namespace
