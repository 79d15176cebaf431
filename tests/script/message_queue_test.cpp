/*
 * Checks the queue of message lines, filled both by script commands and by direct calls. Each line
 * has a kind and a reference to its text, which is looked up only when the line is read. The tests
 * follow that lookup across a scenario reload, up to the queue's limit and into the button text
 * table.
 */
#include "script/message_queue.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sjis.h"
#include "frame/messages.h"
#include "script/script_env.h"

namespace velmora {
namespace {

using testing::ScriptEnv;

TEST(MessageQueue, LineCommandsQueueTheirKindsInOrder) {
    ScriptEnv env;
    env.Install({{0,
                  "label 0\n"
                  "cmd 0, \"一行目\"\n"
                  "cmd 1, \"alt\"\n"
                  "cmd 131, 0, \"k0\"\n"
                  "cmd 131, 5, \"k5\"\n"
                  "cmd 214, \"marked\"\n"
                  "end\n"}});
    env.Run();
    ASSERT_EQ(MessageQueue.count, 5);
    // Command 131 chooses the kind by its first operand: here 0 gives the alternate kind and 5 the
    // plain one.
    const u8 kinds[] = {kLinePlain, kLineAlternate, kLineAlternate, kLinePlain, kLineMarked};
    const std::string texts[] = {Utf8ToSjis("一行目"), "alt", "k0", "k5", "marked"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(MessageQueue.kinds[i], kinds[i]) << i;
        EXPECT_EQ(MessageLineText(i), texts[i]) << i;
    }
    EXPECT_EQ(MessageLineText(5), nullptr);  // the slot after the last line
    ClearMessageQueue();
    EXPECT_EQ(MessageQueue.count, 0);
}

TEST(MessageQueue, LinesSurviveAReloadOfTheScenarioBuffer) {
    ScriptEnv env;
    // The called scenario is much larger, so loading it moves the buffer.
    std::string big(60000, 'x');
    env.Install({{0, "label 0\ncmd 0, \"first\"\ncall 1, 0, 5\nlabel 5\nend\n"},
                 {1, "label 0\ncmd 0, \"" + big + "\"\nreturn\n"}});
    env.Run();
    EXPECT_EQ(env.FatalKind(), -1);
    ASSERT_EQ(MessageQueue.count, 2);
    // The text must still be readable after the call has replaced the scenario it came from.
    EXPECT_STREQ(MessageLineText(0), "first");
}

TEST(MessageQueue, Holds1023LinesAndTheirTerminatorThe1024thIsFatal9) {
    ScriptEnv env;
    // Fills slots 0 to 1022, which leaves slot 1023 for the terminator.
    for (int i = 0; i < 1023; ++i) ASSERT_EQ(QueueMessageLine(kLinePlain, MessageLineRef::Engine("a")), 1);
    EXPECT_EQ(env.FatalKind(), -1);
    EXPECT_EQ(MessageLineText(1023), nullptr);  // the terminator
    // The refused line must neither raise the count nor overwrite the terminator.
    EXPECT_EQ(QueueMessageLine(kLinePlain, MessageLineRef::Engine("b")), 0);
    EXPECT_EQ(env.FatalKind(), kFatalScenarioCode);
    EXPECT_EQ(MessageQueue.count, 1023);
    EXPECT_STREQ(MessageLineText(1022), "a");
    EXPECT_EQ(MessageLineText(1023), nullptr);
}

TEST(MessageQueue, ButtonSlotsResolveToTheButtonTextTable) {
    ScriptEnv env;
    CopyText(ButtonTextTable[3], sizeof ButtonTextTable[3], "caption");
    SetMessageLine(3, MessageLineRef::Button(3));
    EXPECT_STREQ(MessageLineText(3), "caption");
    // The count is one past the last valid index, so the line must read as null.
    SetMessageLine(4, MessageLineRef::Button(kButtonTextCount));  // no such slot
    EXPECT_EQ(MessageLineText(4), nullptr);
}

}  // namespace
}  // namespace velmora
