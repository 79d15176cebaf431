/*
 * Checks what happens when a running story enters a system screen and when that screen returns.
 * The fixture installs three tiny screens and a story scenario 48, creates the thumbnail and
 * screen surfaces and puts the position at label 7. The tests then enter screens through
 * CallSystemScenario, compare the call stack, ResumeSnapshot and thumbnail, and let RunScript play
 * the returns. These are shared globals, so the surfaces and the loaded story must be in place
 * before a screen is entered.
 */
#include "script/system_scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "graphics/image.h"
#include "graphics/scene_layers.h"
#include "graphics/surfaces.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script_env.h"

namespace velmora {
namespace {

class SystemScenariosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each screen adds its number to word 150 (outside the snapshot)
        // when it starts at label 0, then returns.
        env_.Install({
            {2, "label 0\nset 150, 0xFFFF, [150] 10 * 2 +\nreturn\n"},
            {3, "label 0\nset 150, 0xFFFF, [150] 10 * 3 +\nreturn\n"},
            {4, "label 0\nset 150, 0xFFFF, [150] 10 * 4 +\nreturn\n"},
            {48, "label 0\nend\nlabel 7\nset 2, 0xFFFF, 48\nend\n"},
        });
        // The thumbnail is the 800 x 600 screen divided by five both ways, which the averaging
        // test relies on.
        ASSERT_EQ(CreateSurface24(platform::kNoWindow, 160, 120, kSurfaceSaveBuf), 1);
        ASSERT_EQ(CreateSurface24(platform::kNoWindow, 800, 600, kSurfaceVirtualBuf), 1);
        ASSERT_EQ(LoadScenario(platform::kNoWindow, 48, 0), 1);
        // The load above started at label 0; this lookup makes 7 the current label, which later
        // shows up as label_at_call.
        LookupLabel(7);
        BackgroundId = -1;
    }

    // Returns a copy, so a thumbnail taken earlier can be compared with the surface after more
    // calls.
    std::vector<u8> Thumb() {
        Image* t = SurfaceImage(kSurfaceSaveBuf);
        return std::vector<u8>(t->bits, t->bits + ImageByteSize(t->width, t->height, 3));
    }

    testing::ScriptEnv env_;
};

TEST_F(SystemScenariosTest, EnteringAScreenKeepsTheWayBack) {
    VariableWords[3] = 0x1234;
    ASSERT_EQ(CallSystemScenario(platform::kNoWindow, 3), 1);
    EXPECT_EQ(ScriptPosition.scenario, 3);
    EXPECT_EQ(WaitCancelFlag, 1);
    ASSERT_EQ(ScriptCallStack.depth, 1);
    EXPECT_EQ(ScriptCallStack.frames[0].return_scenario, 48);
    EXPECT_EQ(ScriptCallStack.frames[0].return_label, -1);
    EXPECT_EQ(ScriptCallStack.frames[0].label_at_call, 7);
    EXPECT_EQ(ReadS16(ResumeSnapshot + kSnapScenario), 48);
    EXPECT_EQ(ReadS16(ResumeSnapshot + kSnapLabel), 7);
    // Local words take two bytes, so offset 6 is word 3, set before the call.
    EXPECT_EQ(ReadU16(ResumeSnapshot + kSnapLocalWords + 6), 0x1234);
    EXPECT_TRUE(std::equal(ResumeSnapshot, ResumeSnapshot + kGameSnapshotSize, SaveCopySnapshot));

    // Save while the save screen shows does nothing.
    EXPECT_EQ(CallSystemScenario(platform::kNoWindow, 3), 0);
    EXPECT_EQ(ScriptCallStack.depth, 1);

    // The screen's final return puts the story back at its label.
    VariableWords[3] = 0;
    // Word 3 was cleared just above, so finding 0x1234 again proves that it came back from the
    // snapshot.
    RunScript(platform::kNoWindow, 0);
    EXPECT_EQ(VariableWords[150], 3);
    EXPECT_EQ(ScriptPosition.scenario, 48);
    EXPECT_EQ(VariableWords[3], 0x1234);
    EXPECT_EQ(ScriptPosition.label, 7);
}

TEST_F(SystemScenariosTest, MovingBetweenScreensKeepsTheStory) {
    ASSERT_EQ(CallSystemScenario(platform::kNoWindow, 3), 1);
    const std::vector<u8> snapshot(ResumeSnapshot, ResumeSnapshot + kGameSnapshotSize);
    const std::vector<u8> thumb = Thumb();
    // Load from the save screen switches in place.
    SurfaceImage(kSurfaceVirtualBuf)->bits[0] = 0x77;
    // The screen pixel changed just above lets the later comparison notice a thumbnail remade from
    // the screen.
    ASSERT_EQ(CallSystemScenario(platform::kNoWindow, 2), 1);
    EXPECT_EQ(ScriptPosition.scenario, 2);
    EXPECT_EQ(ScriptCallStack.depth, 1);
    // Settings from the load screen keep the story's snapshot too.
    ASSERT_EQ(CallSystemScenario(platform::kNoWindow, 4), 1);
    EXPECT_EQ(ScriptCallStack.depth, 2);
    EXPECT_TRUE(std::equal(snapshot.begin(), snapshot.end(), ResumeSnapshot));
    EXPECT_TRUE(Thumb() == thumb);

    // The settings' return starts the load screen afresh, whose return
    // resumes the story.
    RunScript(platform::kNoWindow, 1);
    // The digits give the order of the starts: settings makes 0 * 10 + 4 = 4, then the load screen
    // 4 * 10 + 2 = 42.
    EXPECT_EQ(VariableWords[150], 42);
    EXPECT_EQ(ScriptPosition.scenario, 48);
    EXPECT_EQ(ScriptPosition.label, 7);
}

TEST_F(SystemScenariosTest, AFullCallStackEntersNothing) {
    // One frame below the array size already counts as full.
    ScriptCallStack.depth = kCallStackFrames - 1;
    EXPECT_EQ(CallSystemScenario(platform::kNoWindow, 3), 0);
    EXPECT_EQ(env_.FatalKind(), 9);
    EXPECT_EQ(ScriptPosition.scenario, 48);
    EXPECT_EQ(ScriptCallStack.depth, kCallStackFrames - 1);
    // The refusal has to come before the snapshot is written.
    EXPECT_TRUE(std::all_of(ResumeSnapshot, ResumeSnapshot + kGameSnapshotSize, [](u8 b) { return b == 0; }));
}

TEST_F(SystemScenariosTest, ThumbnailsComeFromTheBackground) {
    struct Case {
        s32 picture;
        s32 substitute;
    };
    const Case cases[] = {{1999, -1}, {2000, 0}, {2030, 0}, {2034, 1}, {2044, 2}, {2052, 6}, {2054, -1}, {2056, -2}};
    for (const Case& c : cases) EXPECT_EQ(GetThumbnailSubstitute(c.picture), c.substitute) << c.picture;

    // Black for 2056.
    std::memset(SurfaceImage(kSurfaceSaveBuf)->bits, 0x55, 160 * 120 * 3);
    // BackgroundId is the picture number plus 20, so 2076 selects picture 2056, whose substitute
    // is -2.
    BackgroundId = 2056 + 20;
    MakeSaveThumbnail(platform::kNoWindow);
    std::vector<u8> thumb = Thumb();
    EXPECT_TRUE(std::all_of(thumb.begin(), thumb.end(), [](u8 b) { return b == 0; }));

    // A colour background: each thumbnail pixel is the mean of a 5 x 5 block.
    Image* screen = SurfaceImage(kSurfaceVirtualBuf);
    const u32 stride = ImageStride(800, 3);
    for (s32 y = 0; y < 600; ++y) {
        for (s32 x = 0; x < 800; ++x) {
            // Rows are stored bottom up: screen row 0 lies at row 599 of the buffer.
            u8* p = screen->bits + stride * (599 - y) + 3 * x;
            // Columns repeat 0, 10, 20, 30, 40, which sum to 100 and average 20.
            p[0] = static_cast<u8>((x % 5) * 10);  // mean 20
            p[1] = static_cast<u8>(y < 5 ? 250 : 0);
            p[2] = 100;
        }
    }
    BackgroundId = 3;
    MakeSaveThumbnail(platform::kNoWindow);
    Image* t = SurfaceImage(kSurfaceSaveBuf);
    const u8* top_left = t->bits + ImageStride(160, 3) * 119;
    EXPECT_EQ(top_left[0], 20);
    EXPECT_EQ(top_left[1], 250);
    EXPECT_EQ(top_left[2], 100);
    // Row 118 in memory is the second from the top and covers screen rows 5 to 9, where green is
    // 0.
    const u8* below = t->bits + ImageStride(160, 3) * 118;
    EXPECT_EQ(below[1], 0);
}

}  // namespace
}  // namespace velmora
