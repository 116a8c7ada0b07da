// The service from many threads at once, as a web server's workers call it:
// sets, reads and the store thread together (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "OnvifTestSupport.h"

using namespace onviftest;

namespace {

// Threads 0, 2 and 4 write settings while 1, 3 and 5 read them, and thread 1 also flushes on every
// tenth call, so that flushes meet the timer's own stores.
TEST(OnvifConcurrency, SetsReadsAndStoresTogether) {
    FakeChannel objChannel;
    calvetta::onvif::ServiceOptions stOptions;
    stOptions.user = "admin";
    stOptions.password = "secret";
    stOptions.clock = [] { return kNow; };
    // Times this short let stores fall due while the sets are still going on.
    stOptions.storeQuiet = std::chrono::milliseconds(1);
    stOptions.storeLatest = std::chrono::milliseconds(2);
    std::unique_ptr<calvetta::onvif::OnvifService> pService(new calvetta::onvif::OnvifService({&objChannel}, stOptions));

    constexpr int kThreads = 6;
    constexpr int kCalls = 60;
    std::atomic<int> nFailed{0};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        vecThreads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                Token stToken;
                // A nonce is accepted once, so each call makes its own from the thread and call
                // numbers.
                stToken.nonce = "n-" + std::to_string(t) + "-" + std::to_string(i);
                // Brightness and contrast get the same number, 10 + t: 10, 12 or 14. A mix of two
                // sets would therefore show as unequal values at the end.
                const std::string strOp =
                    t % 2 == 0 ? std::string("<SetImagingSettings xmlns=\"") + kImagingNs +
                                     "\"><VideoSourceToken>VideoSource_1</VideoSourceToken><ImagingSettings>"
                                     "<Brightness xmlns=\"http://www.onvif.org/ver10/schema\">" +
                                     std::to_string(10 + t) + "</Brightness><Contrast xmlns=\"http://www.onvif.org/ver10/schema\">" +
                                     std::to_string(10 + t) + "</Contrast></ImagingSettings></SetImagingSettings>"
                               : std::string("<GetImagingSettings xmlns=\"") + kImagingNs +
                                     "\"><VideoSourceToken>VideoSource_1</VideoSourceToken></GetImagingSettings>";
                const calvetta::onvif::SoapReply stReply =
                    pService->handle({"/onvif/imaging_service", kSoap12Type, "h", request(strOp, securityHeader(stToken))});
                // Failures are only counted here and checked once after the join.
                if (stReply.status != 200) ++nFailed;
                if (t == 1 && i % 10 == 0) pService->flushStores();
            }
        });
    }
    for (std::thread& objThread : vecThreads) objThread.join();
    // Ending the service writes what still waits and stops its store thread, so the counts below
    // are final.
    pService.reset();
    EXPECT_EQ(0, nFailed.load());
    // Each set applies both keys in one call: the pair in force is one set's.
    int nBrightness = 0;
    int nContrast = 0;
    objChannel.getParameter(34, nBrightness);
    objChannel.getParameter(2353, nContrast);
    EXPECT_EQ(nBrightness, nContrast);
    // The last set leaves at least one store behind. The upper bound is the 360 calls in total, of
    // which 180 are sets, so it leaves room.
    EXPECT_GE(objChannel.stores.load(), 1);
    EXPECT_LE(objChannel.stores.load(), kThreads * kCalls);
}

}  // namespace
