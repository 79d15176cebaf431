// The update check: the reply's line split and the comparison rules, then the
// whole check against a local HTTP server through the real libcurl client,
// and the failures that give notices 3 and 4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/sjis.h"
#include "frame/engine_state.h"
#include "frame/main_window.h"
#include "frame/os_services.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "frame/system_info.h"
#include "frame/update_check.h"
#include "platform/input.h"
#include "platform/sdl/curl_http.h"
#include "platform/windows.h"
#include "support/engine_env.h"
#include "support/help_pictures.h"
#include "support/http_server.h"

namespace velmora {
namespace {

using testing::LocalHttpServer;

const char kNoUpdate[] = "アップデートファイルは見つかりませんでした。";
const char kNoConnection[] = "インターネット接続に失敗しました。";
const char kDownloadFailed[] = "アップデート情報のダウンロードに失敗しました。";

// Owns the lines that SplitThreeLines allocates and frees them at the end of a case, also when an
// ASSERT leaves early. Lines that were not copied stay null, which free accepts.
struct Lines {
    char* l[3] = {nullptr, nullptr, nullptr};
    ~Lines() {
        for (char* p : l) std::free(p);
    }
};

TEST(UpdateReply, SplitsThreeLineEndedLines) {
    // A result of 0 does not mean that nothing was copied: lines found before the text ran out are
    // still handed over, and the caller has to free them.
    struct Case {
        std::string text;
        s32 result;
        std::vector<std::string> lines;  // those copied
    };
    const std::string sjis_so = Utf8ToSjis("ソ");  // 0x83 0x5C: a trail byte that is not a line end
    // A lead byte takes the byte after it, as the Shift-JIS module reads it.
    const std::string trail_lf = std::string("\x81\x0A", 2);
    // A line counts once a line end follows it, so "2048" at the very end is not copied and the
    // result is 0. A run of CR and LF is one separator: in "adtl\n\n\n1.10" the second line is
    // "1.10". A text that starts with a line end has an empty first line, so "\n\n" gives one line
    // and no second. What follows the third line end is ignored.
    const Case cases[] = {
        {"dtl\r\n1.10\r\n2048\r\n", 1, {"dtl", "1.10", "2048"}},
        {"\n\n", 0, {""}},
        {"adtl\n\n\n1.10\r\n\r\n2048\nrest", 1, {"adtl", "1.10", "2048"}},
        {"dtl\r\n1.10\r\n2048", 0, {"dtl", "1.10"}},
        {"dtl\r\n1.10", 0, {"dtl"}},
        {"dtl\r\n\r\n", 0, {"dtl"}},
        {"", 0, {}},
        {sjis_so + "\r" + sjis_so + "\n3\n", 1, {sjis_so, sjis_so, "3"}},
        {"a" + trail_lf + "b\nc\n", 0, {"a" + trail_lf + "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Lines out;
        EXPECT_EQ(SplitThreeLines(0, c.text.c_str(), &out.l[0], &out.l[1], &out.l[2]), c.result);
        for (size_t i = 0; i < 3; ++i) {
            if (i < c.lines.size()) {
                // An ASSERT, because building a std::string from a null pointer in the next line
                // would crash the test run.
                ASSERT_NE(out.l[i], nullptr);
                EXPECT_EQ(std::string(out.l[i]), c.lines[i]);
            } else {
                EXPECT_EQ(out.l[i], nullptr);
            }
        }
    }
    // Null text and null outputs give 0 and are not followed.
    EXPECT_EQ(SplitThreeLines(0, nullptr, nullptr, nullptr, nullptr), 0);
}

// Both readers skip leading blanks, take a sign and stop at the first character that does not fit.
// "1e2" is therefore 1 as a whole number and 100 as a decimal one, and an exponent without digits
// is dropped. Whole numbers too large stop at the limits of 64 bits. Hexadecimal and "inf" give 0,
// where a current strtod would read both, so that function cannot simply take the place of this
// one.
TEST(UpdateReply, NumbersAreReadAsTheCLibraryReadsThem) {
    const struct {
        const char* text;
        s64 whole;
        double decimal;
    } cases[] = {
        {"2048", 2048, 2048.0},
        {"  \t+12abc", 12, 12.0},
        {"-5", -5, -5.0},
        {"", 0, 0.0},
        {"x1", 0, 0.0},
        {"1.10", 1, 1.10},
        {" .5", 0, 0.5},
        {"1e2", 1, 100.0},
        {"1e", 1, 1.0},
        {"0x1p4", 0, 0.0},
        {"inf", 0, 0.0},
        {"99999999999999999999", INT64_MAX, 1e20},
        {"-99999999999999999999", INT64_MIN, -1e20},
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
        {"-9223372036854775808", INT64_MIN, -9223372036854775808.0},
        {"1e999", 1, HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text), c.whole);
        // An exact comparison on purpose: "1.10" must give the same double as the literal 1.10,
        // not just one close to it.
        EXPECT_EQ(ParseDecimalNumber(c.text), c.decimal);
    }
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyText(DataFolder, sizeof DataFolder, env.game_folder().c_str());
        ASSERT_EQ(CreateMainWindows(), 1);
        platform::ShowWindow(MainWindow, platform::SW_SHOW);
        platform::SetActiveWindow(MainWindow);
        boxes = std::make_unique<testing::InGameBoxes>(env.backend(), env.game_folder());
        ASSERT_TRUE(server.listening());
    }
    void TearDown() override {
        // The environment has been given the address of curl, a member declared after env and so
        // destroyed before it. Taking the client out here keeps the environment from holding a
        // pointer to an object that is gone.
        env->set_http_client(nullptr);
        platform::DestroyWindow(MainWindow);
        MainWindow = platform::kNoWindow;
    }

    // Runs one check through libcurl; the result, and the last notice (empty
    // when none was shown).
    s32 Check(std::string* notice) {
        env->set_http_client(&curl);
        // The list of boxes grows through the whole test. Counting before the check tells a new
        // notice from one that an earlier check has shown.
        const size_t shown = boxes->Texts().size();
        const s32 result = CheckForUpdate(MainWindow);
        *notice = boxes->Texts().size() > shown ? boxes->Last() : std::string();
        // The program's cursor again, whatever happened.
        EXPECT_EQ(platform::CurrentCursor(), kCursorNormal);
        return result;
    }

    testing::EngineEnv env;
    std::unique_ptr<testing::InGameBoxes> boxes;
    LocalHttpServer server;
    // The limits are short enough that the server which stalls for 5000 ms is given up on, so that
    // test does not wait for the answer.
    platform::CurlHttp curl{platform::CurlHttp::Limits{1000, 400}};
};

TEST_F(UpdateCheckTest, RepliesOfTheServer) {
    // The base ends in a slash, and the check puts the file name straight after it.
    CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, server.Url("download/").c_str());
    // Line 1 so long that line 3 ends exactly at the 1000th byte.
    const std::string long_line1 = "dtl" + std::string(1000 - 3 - std::string("\r\n1.10\r\n2048").size(), 'x');
    struct Case {
        const char* name;
        LocalHttpServer::Answer answer;
        const char* label;
        const char* notice;  // nullptr: newer, no notice
    };
    const Case cases[] = {
        {"CR LF", LocalHttpServer::Reply(200, "dtl\r\n1.10\r\n2048\r\n"), "1.00", nullptr},
        {"equal label", LocalHttpServer::Reply(200, "dtl\r\n1.10\r\n2048\r\n"), "1.10", kNoUpdate},
        {"lone LF and blank lines", LocalHttpServer::Reply(200, "xdtlx\n\n\n1.10\n\n2048\n"), "1.00", nullptr},
        {"no end after line 3", LocalHttpServer::Reply(200, "dtl\r\n1.10\r\n2048"), "1.00", kNoUpdate},
        {"line 3 zero", LocalHttpServer::Reply(200, "dtl\r\n9.99\r\n0\r\n"), "1.00", kNoUpdate},
        {"line 3 negative", LocalHttpServer::Reply(200, "dtl\r\n9.99\r\n-5\r\n"), "1.00", kNoUpdate},
        {"capitals", LocalHttpServer::Reply(200, "DTL\r\n1.10\r\n2048\r\n"), "1.00", kNoUpdate},
        {"empty reply", LocalHttpServer::Reply(200, ""), "1.00", kNoUpdate},
        {"error page", LocalHttpServer::Reply(404, "<html><body>Not Found</body></html>\r\n"), "1.00", kNoUpdate},
        // Cut at 1000 bytes: line 3's end is the 1001st byte, then the 1000th.
        {"over 1000 bytes", LocalHttpServer::Reply(200, long_line1 + "\r\n1.10\r\n2048\r\n" + std::string(3000, 'z')),
         "1.00", kNoUpdate},
        {"just within 1000 bytes",
         LocalHttpServer::Reply(200, long_line1.substr(0, long_line1.size() - 1) + "\r\n1.10\r\n2048\r\n" + std::string(3000, 'z')), "1.00",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyText(GameVersionLabel, sizeof GameVersionLabel, c.label);
        server.Queue(c.answer);
        std::string notice;
        // The result and the notice go together: 1 comes without a notice, 0 with one.
        EXPECT_EQ(Check(&notice), c.notice == nullptr ? 1 : 0);
        EXPECT_EQ(notice, c.notice != nullptr ? c.notice : "");
    }
    // Each check asked for the file, afresh, as the updater's client.
    const std::vector<std::string> requests = server.Requests();
    // One request for one check: nothing is retried, and no reply is kept and used again. An
    // ASSERT, as the loop below relies on having real requests to look at.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const std::string& r : requests) {
        EXPECT_EQ(r.rfind("GET /download/velmoraver.txt HTTP/1.1\r\n", 0), 0u) << r;
        EXPECT_NE(r.find("User-Agent: VER TEXT\r\n"), std::string::npos);
        EXPECT_NE(r.find("Cache-Control: no-cache\r\n"), std::string::npos);
    }
}

TEST_F(UpdateCheckTest, RedirectsOnlyToTheWeb) {
    CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, server.Url("download/").c_str());
    // Builds a bare redirect by hand. The zero length and the closed connection tell the client
    // that no body follows, so it goes on to the new address at once.
    auto moved = [&](const std::string& to) {
        LocalHttpServer::Answer a;
        a.raw = "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return a;
    };
    // Answers are used up in the order they were queued: the redirect for the first request, the
    // file for the one that follows it.
    server.Queue(moved(server.Url("elsewhere/velmoraver.txt")));
    server.Queue(LocalHttpServer::Reply(200, "dtl\r\n1.10\r\n2048\r\n"));
    std::string notice;
    EXPECT_EQ(Check(&notice), 1);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].rfind("GET /elsewhere/velmoraver.txt ", 0), 0u);

    // The notice tells a refusal from a read: a local file that was opened but had no "dtl" line
    // would give the no-update notice, not the download failure.
    server.Queue(moved("file:///etc/passwd"));
    EXPECT_EQ(Check(&notice), 0);
    EXPECT_EQ(notice, kDownloadFailed);
}

TEST_F(UpdateCheckTest, FailuresToReachTheServer) {
    std::string notice;
    // No server named: nothing is fetched.
    EXPECT_EQ(Check(&notice), 0);
    EXPECT_EQ(notice, kDownloadFailed);

    // Nothing listens on this port, so the connection is refused at once and no time limit is
    // involved.
    const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/download/";
    CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, closed.c_str());
    EXPECT_EQ(Check(&notice), 0);
    EXPECT_EQ(notice, kDownloadFailed);

    // A server that answers only after the client's limit.
    CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, server.Url("download/").c_str());
    LocalHttpServer::Answer late = LocalHttpServer::Reply(200, "dtl\r\n1.10\r\n2048\r\n");
    late.stall_ms = 5000;
    server.Queue(late);
    EXPECT_EQ(Check(&notice), 0);
    EXPECT_EQ(notice, kDownloadFailed);
    // The request did reach the server, so this failure came while waiting for the answer and not
    // while connecting. It also shows that the earlier two failures sent nothing here and that the
    // late one was not tried again.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, ScriptedClientAttemptAndWaitCursor) {
    CopyText(DownloadBaseUrl, sizeof DownloadBaseUrl, "http://updates.example/download/");
    // The scripted client says that there is no connection. The check then stops before it asks
    // for the file and gives its own notice, not the one for a failed download.
    env->http().set_attempt_result(false);
    std::string notice;
    const size_t shown = boxes->Texts().size();
    EXPECT_EQ(CheckForUpdate(MainWindow), 0);
    ASSERT_EQ(boxes->Texts().size(), shown + 1);
    EXPECT_EQ(boxes->Last(), kNoConnection);
    EXPECT_TRUE(env->http().Requests().empty());
    EXPECT_EQ(platform::CurrentCursor(), kCursorNormal);

    // The wait cursor while the file is fetched.
    struct Watching : platform::HttpClient {
        bool AttemptConnect() override { return true; }
        bool Get(const platform::HttpRequest& request, platform::HttpReply* reply) override {
            cursor = platform::CurrentCursor();
            url = request.url;
            reply->body = "dtl\n2\n1\n";
            return true;
        }
        platform::Cursor cursor = 0;
        std::string url;
    } watching;
    env->set_http_client(&watching);
    EXPECT_EQ(CheckForUpdate(MainWindow), 1);
    EXPECT_EQ(watching.cursor, platform::IDC_WAIT);
    EXPECT_EQ(watching.url, "http://updates.example/download/velmoraver.txt");
    EXPECT_EQ(platform::CurrentCursor(), kCursorNormal);
}

}  // namespace
}  // namespace velmora
