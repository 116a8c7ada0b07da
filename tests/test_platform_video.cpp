// The recording video module: what it records and what it answers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/NorvCallSequence.h"
#include "platform/RecordingVideoModule.h"

namespace {

// Drives a RecordingVideoModule through its VideoStreamModule interface and reads the outcome back
// through the concrete object. Values set on the object decide what the interface calls answer,
// while notifications and query counts pile up on it until a test looks at them. The tests cover
// the order and results of notifications, configured answers, the busy countdown and calls from
// several threads. Each test builds its own module, so no counts or answers carry over.
TEST(RecordingVideo, RecordsNotificationsInSequenceWithTheirResults) {
    RecordingVideoModule objVideo;
    const VideoStreamModule& objIface = objVideo;  // the library holds it through the interface
    EXPECT_EQ(0, objIface.notifySensorParam(1, 2384, 1));
    objVideo.setNotifyResult(-2);
    // A result set for one key wins over the general one: key 2384 now returns -2, key 2416
    // returns 5.
    objVideo.setNotifyResultFor(2416, 5);
    // Drawn from the shared sequence between the calls, so the first notification must lie below
    // it and the later two above. Numbers given out only when the list is read would fail this.
    const uint64_t nBetween = NorvCallSequence::next();
    EXPECT_EQ(-2, objIface.notifySensorParam(2, 2384, 0));
    EXPECT_EQ(5, objIface.notifySensorParam(1, 2416, -1));

    const std::vector<RecordingVideoModule::Notification> vecSeen = objVideo.notifications();
    ASSERT_EQ(3u, vecSeen.size());
    const int anExpected[3][3] = {{1, 2384, 1}, {2, 2384, 0}, {1, 2416, -1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(anExpected[i][0], vecSeen[i].channel) << i;
        EXPECT_EQ(anExpected[i][1], vecSeen[i].key) << i;
        EXPECT_EQ(anExpected[i][2], vecSeen[i].value) << i;
    }
    EXPECT_LT(vecSeen[0].sequence, nBetween);
    EXPECT_GT(vecSeen[1].sequence, nBetween);
    EXPECT_LT(vecSeen[1].sequence, vecSeen[2].sequence);

    // Taking hands the list over and empties it, whereas the plain read above left it in place.
    EXPECT_EQ(3u, objVideo.takeNotifications().size());
    EXPECT_TRUE(objVideo.notifications().empty());
    objIface.notifySensorParam(1, 1, 1);
    objVideo.clearNotifications();
    EXPECT_TRUE(objVideo.notifications().empty());
}

TEST(RecordingVideo, AnswersQueriesAsConfigured) {
    RecordingVideoModule objVideo;
    const VideoStreamModule& objIface = objVideo;

    // Starts with one element, so an empty result proves that the query replaces the content
    // instead of leaving it alone.
    std::vector<AVStreamParam> vecStreams(1);
    objIface.getAVStreamParams(vecStreams);
    EXPECT_TRUE(vecStreams.empty()) << "no streams configured";
    objVideo.setStreams({AVStreamParam(1, 2160), AVStreamParam(0, 480)});
    objIface.getAVStreamParams(vecStreams);
    ASSERT_EQ(2u, vecStreams.size());
    EXPECT_EQ(1, vecStreams[0].getVideoEncoderType());
    EXPECT_EQ(2160, vecStreams[0].getVideoHeight());
    EXPECT_EQ(480, vecStreams[1].getVideoHeight());
    EXPECT_EQ(2, objVideo.streamQueries());

    LimitedFramesWDRModeParam objWdr;
    objIface.getLimitedFramesWDRModeParam(1, objWdr);
    EXPECT_EQ(1, objWdr.getLimitFramesModeId());
    EXPECT_FALSE(objWdr.getLDCSupport());
    LimitedFramesWDRModeParam objConfigured;
    objConfigured.setLimitFramesModeId(3);
    objConfigured.setLimitWdr(1);
    objConfigured.setLDCSupport(true);
    objConfigured.setLDCSwitch(true);
    objVideo.setWdrParam(objConfigured);
    for (int nCh = 1; nCh <= 2; ++nCh) {
        LimitedFramesWDRModeParam objOut;
        objIface.getLimitedFramesWDRModeParam(nCh, objOut);
        EXPECT_EQ(3, objOut.getLimitFramesModeId());
        EXPECT_EQ(1, objOut.getLimitWdr());
        EXPECT_TRUE(objOut.getLDCSupport());
        EXPECT_TRUE(objOut.getLDCSwitch());
    }
    // One query before the configuration and one for each channel; both channels get the same
    // configured answer.
    EXPECT_EQ(3, objVideo.wdrQueries());

    int nState = 100;
    EXPECT_EQ(0, objIface.getFisheyeRotateState(1, &nState));
    EXPECT_EQ(100, nState) << "untouched until configured";
    objVideo.setFisheyeState(0);
    EXPECT_EQ(0, objIface.getFisheyeRotateState(1, &nState));
    EXPECT_EQ(0, nState);
    EXPECT_NE(0, objIface.getFisheyeRotateState(1, nullptr));
    // The refused null pointer call counts as a query too.
    EXPECT_EQ(3, objVideo.fisheyeQueries());
}

TEST(RecordingVideo, BusyCountsDown) {
    RecordingVideoModule objVideo;
    const VideoStreamModule& objIface = objVideo;
    EXPECT_EQ(0, objIface.isVideoBusy());
    // Each query uses up one busy answer, then the module reports 0 again. The query before this
    // line makes the total six.
    objVideo.setBusyAnswers(3);
    std::vector<int> vecAnswers;
    for (int i = 0; i < 5; ++i) vecAnswers.push_back(objIface.isVideoBusy());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 0}), vecAnswers);
    EXPECT_EQ(6, objVideo.busyQueries());
}

TEST(RecordingVideo, ConcurrentNotificationsAreAllKept) {
    RecordingVideoModule objVideo;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 4; ++t)
        vecThreads.emplace_back([&objVideo, t] {
            for (int i = 0; i < 100; ++i) objVideo.notifySensorParam(t, i, i);
        });
    for (std::thread& objThread : vecThreads) objThread.join();
    const std::vector<RecordingVideoModule::Notification> vecSeen = objVideo.notifications();
    ASSERT_EQ(400u, vecSeen.size());
    // Strictly rising numbers mean that drawing a number and appending the record act as one step.
    // Otherwise a thread holding 6 could append before the one holding 5.
    for (size_t i = 1; i < vecSeen.size(); ++i) ASSERT_LT(vecSeen[i - 1].sequence, vecSeen[i].sequence);
}

}  // namespace
