/*
 * Turns the lines of a message into text in the current window, one page at a time, and repaints
 * stored pages through the same loop. ShowMessage logs the page still standing, empties the window
 * and calls RenderMessage, which takes lines from the queue, the page not yet logged or the
 * backlog ring, settles position, speaker, read state and colour, and hands each to
 * RenderLineText. The state is shared through globals: a PageLineCount of 0 marks the start of a
 * page, and CurrentVoiceId holds for one message. A speaker line may silence a background voice,
 * which is started again once the text is done.
 */
#include "text/message_renderer.h"

#include <cstring>

#include "base/sjis.h"
#include "frame/main_window.h"
#include "frame/menus.h"
#include "frame/pump.h"
#include "frame/settings.h"
#include "graphics/anim_channels.h"
#include "graphics/scene_layers.h"
#include "graphics/script_colours.h"
#include "media/sound_ids.h"
#include "script/command_state.h"
#include "script/commands.h"
#include "script/interpreter.h"
#include "script/message_queue.h"
#include "script/scenario.h"
#include "script/variables.h"
#include "script/waits.h"
#include "text/backlog_viewer.h"
#include "text/fonts.h"
#include "text/hover_hints.h"
#include "text/line_layout.h"
#include "text/message_box.h"
#include "text/page_buffer.h"
#include "text/system_buttons.h"
#include "text/text_windows.h"
#include "text/wait_indicator.h"

namespace velmora {

s32 PageLineLimit = 0;
s32 NamedSpeakerLine = 0;
s32 NamelessSpeakerLine = 0;
// Inverted extremes stand for an empty rectangle: growing it by minimum and maximum gives exactly
// the first area added.
Rect PageDirtyRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
s32 CharactersShown = 0;
s32 MessageDrawing = 0;
s32 RenderedLineCount = 0;
const char* const SpeakerNameTable[kSpeakerNames] = {"\x83\x94\x83\x46\x83\x8B\x83\x82\x83\x89",  // ヴェルモラ
                                                     "\x83\x56\x83\x5F\x83\x8C"};                // シダレ
s32 CurrentVoiceId = -1;
s32 MessageSpeedOffset = 0;
s32 NoReadMarkRender = 0;

namespace {

constexpr char kOpenBracket[] = "\x81\x79";   // 【
constexpr char kCloseBracket[] = "\x81\x7A";  // 】
constexpr char kEmptyName[] = "\x81\x79\x81\x7A";
constexpr s32 kFirstBackgroundVoice = 4;
constexpr s32 kLastBackgroundVoice = 6;

bool StartsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Where RenderMessage reads its lines.
enum class Source { Queue, Page, Ring };

// Null or an empty string ends a source for the caller. The page index is bounded and ends in
// null, while the ring index wraps, so a ring walk must find its end by an empty line or by its
// own count.
const char* LineText(Source source, s32 i) {
    switch (source) {
    case Source::Queue: return MessageLineText(i);
    case Source::Page: return i < kLogLines ? PageBuffer.lines[i] : nullptr;
    case Source::Ring: return BacklogRing.lines[i % kLogLines];
    }
    return nullptr;
}

bool SystemScreenScenario() {
    const s32 s = ScriptPosition.scenario;
    return s == 2 || s == 3 || s == 4;
}

// Background voices that their speaker's line interrupted play again.
void RestartBackgroundVoices(platform::Hwnd hwnd) {
    // In these cases bgvState is left alone, so a channel marked 1 stays marked and can still be
    // restarted by a later message.
    if (Settings.bgv == 0 || SystemScreenScenario()) return;
    for (s32 ch = kFirstBackgroundVoice; ch <= kLastBackgroundVoice; ++ch) {
        SoundChannelRecord& r = SoundChannelTable[ch];
        // ReadSpeakerLine leaves state 1 on a channel it stops. The state then becomes 2 whether
        // or not the sound was played, so a channel whose speaker is switched off is not tried
        // again after the next message.
        if (r.bgvState == 1 && IsSpeakerVoiceEnabled(r.speakerBits)) PlaySoundById(hwnd, r.soundId, 1, 0, ch);
        // A channel that holds no background voice does not become one.
        if (r.bgvState != 0) r.bgvState = 2;
    }
}

// Ties a row of the backlog view to its line in the ring and to the row where its page starts. The
// separator row between two pages is recorded with -1 for both; rows beyond the map are dropped.
void RecordBacklogRow(s32 row, s32 group, s32 ring) {
    if (row < 0 || row >= kBacklogRowMapSize) return;
    BacklogRowGroup[row] = group;
    BacklogRowRing[row] = ring;
}

}  // namespace

// Read lines change colour only from scenario 48 on and outside the backlog window. The two
// speaker colours have read versions of their own, 24 becoming 26 and 25 becoming 27; other
// colours are scaled by 0.8.
u32 LineDrawColour(const LineState& state) {
    const u32 colour = ScriptColour(state.colour);
    if (ScriptPosition.scenario < 48 || state.read == 0 || CurrentTextWindow == kBacklogWindow) return colour;
    if (state.colour == 24) return ScriptColour(26);
    if (state.colour == 25) return ScriptColour(27);
    return ScaleLuma(colour, 0.8);
}

void PositionLine(LineState* state, s32 line, s32 units, const char* text) {
    const s32 window = CurrentTextWindow;
    const TextStyle& s = WindowStyle(window);
    auto pitch = [&](s32 l) { return units == 2 ? s.linePitch * (l - 1) + 8 : s.linePitch * l; };
    const bool speaker = NamedSpeakerLine != 0 || NamelessSpeakerLine != 0;
    if (s.nameMode == 0) {
        state->x = s.originX;
        state->y = s.originY + pitch(line);
    } else if (line == 0) {
        // The name is expanded first, because a centred position depends on the text that is
        // really drawn.
        const Point p = speaker ? GetNameLinePosition(window, ExpandTextMacros(text != nullptr ? text : ""))
                                : GetTextOriginNoSpeaker(window);
        state->x = p.x;
        state->y = p.y;
    } else if (speaker) {
        state->x = s.originX;
        state->y = s.originY + pitch(line - 1);
    } else {
        state->x = s.originNoSpeakerX;
        state->y = s.originNoSpeakerY + pitch(line);
    }
}

// Bit i stands for table entry i, so a text with both names gives 3 and one with neither gives 0.
s32 FindSpeakerNames(const char* text) {
    s32 bits = 0;
    if (text == nullptr) return 0;
    for (s32 i = 0; i < kSpeakerNames; ++i) {
        if (SjisFind(text, SpeakerNameTable[i]) != nullptr) bits |= 1 << i;
    }
    return bits;
}

// Sets the speaker from a line that opens with a closed bracket; other lines give 0. A default
// name found after the bracket wins over the bracket's own content. Failing that, the content is
// compared with the names, and 4 remains when nothing fits. An empty bracket also gives 4 but
// returns before any background voice is touched.
void ReadSpeakerLine(const char* line, LineState* state) {
    state->speaker = 0;
    if (!StartsWith(line, kOpenBracket)) return;
    // Each bracket is one double-byte character, hence the steps of 2 here and after the closing
    // one.
    const char* name = line + 2;
    const char* close = SjisFind(name, kCloseBracket);
    if (close == nullptr) return;
    const char* rest = close + 2;
    const s32 named = *rest != '\0' ? FindSpeakerNames(rest) : 0;
    if (named != 0) {
        state->speaker = named;
    } else {
        state->speaker = 4;
        if (close == name) return;
        // The bracket may hold the name or a leading part of it.
        const size_t n = static_cast<size_t>(close - name);
        for (s32 i = 0; i < kSpeakerNames; ++i) {
            // The length test comes first, so a bracket longer than the name cannot match it. The
            // first fitting entry wins when a short part would fit both.
            if (std::strlen(SpeakerNameTable[i]) >= n && std::strncmp(SpeakerNameTable[i], name, n) == 0) {
                state->speaker = 1 << i;
                break;
            }
        }
    }
    // Stops the first background channel that shares a speaker bit, so that a character does not
    // talk over their own line. State 1 asks RestartBackgroundVoices to bring it back after the
    // message.
    for (s32 ch = kFirstBackgroundVoice; ch <= kLastBackgroundVoice; ++ch) {
        SoundChannelRecord& r = SoundChannelTable[ch];
        if ((r.speakerBits & state->speaker) == 0) continue;
        StopSound(MainWindow, ch, 0);
        r.bgvState = 1;
        break;
    }
}

void PlayLineVoice(platform::Hwnd hwnd, const LineState& state) {
    // A rerun after resuming, or an open message box, keeps the line silent, but the buttons are
    // still brought up to date.
    if (ResumeRerunFlag != 0 || MessageBoxOpen != 0) {
        UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
        return;
    }
    if (CurrentVoiceId == -1) return;
    // The line's category: "voice" when set, "voice2" when clear.
    if (IsVoiceEnabled((state.lineFlags & kLineVoiceCategory) != 0 ? 1 : 0) == 0) return;
    const bool fast =
        SkipMode != 0 || CtrlSkipFlag != 0 || ResumeRerunFlag != 0 || (CancelRequest != 0 && Settings.mouse == 2);
    // Skipping silences a line only if it was read before or belongs to a scene replay. An unread
    // line is voiced even while the skip is on.
    if (fast && (state.read != 0 || SceneReplayMode != 0)) return;
    UpdateSystemButtons(hwnd, -1, -1, -1, -1, 1);
    if (IsSpeakerVoiceEnabled(state.speaker)) PlaySoundById(hwnd, CurrentVoiceId, 0, 0, 1);
}

// Empties the current window and sets the page back to its first line. The hover and selection
// marks go too, as they point at rows that no longer exist. PageLineCount must end at 0, since
// RenderMessage takes that as the sign of a new page.
void ResetWindowText(platform::Hwnd hwnd, s32 redraw) {
    if (CurrentTextWindow == kBacklogWindow) {
        RestoreBacklogRows(hwnd, 0, 15, 0);
        ClearBacklogRowMap();
    }
    ClearWaitIndicatorFlag();
    ForgetHoveredPanel();
    BacklogHoveredRow = -1;
    BacklogSelectedRow = -1;
    SystemButtonHover = -1;
    if (IsTextWindowShown(CurrentTextWindow) != 0) ClearCurrentWindowText(redraw);
    RenderedLineCount = 0;
    PageLineCount = 0;
    PageBuffer.currentLine = 0;
    PageBuffer.writeOffset = 0;
}

// Shows lines until the source or the page ends. For a live render `index` is no ring position: 0
// asks for the click waits, and ShowMessage passes 1 to leave them out. For the other kinds it is
// the ring line at which the page starts, and one out of range draws nothing.
void RenderMessage(platform::Hwnd hwnd, s32 index, s32 kind) {
    const s32 window = CurrentTextWindow;
    if (window < 0 || window >= kTextWindowCount) return;
    CharactersShown = 0;
    ClickRequest = 0;
    // Only the count is dropped here; the loop still reads the queued lines through
    // MessageLineText up to the first empty one.
    MessageQueue.count = 0;
    LineState st;
    Source source = Source::Queue;
    s32 li = 0;
    if (kind == kRenderLive) {
        // A page that is continued in a hidden window is first laid out again from the log. The
        // nested call is not live, so it cannot come back here.
        if (IsTextWindowShown(window) == 0 && PageLineCount > 0)
            RenderMessage(hwnd, TextWindowTable[window].pageRingIndex, kRenderQuietly);
        st.fastForward = 0;
        MessageDrawing = 1;
        AutoModeDeadline = TickCounter;
    } else {
        if (index < 0 || index >= kLogLines) return;
        st.fastForward = 1;
        PageLineCount = 0;
        PageBuffer.currentLine = 0;
        source = index == BacklogWriteIndex ? Source::Page : Source::Ring;
        li = source == Source::Page ? 0 : index;
    }

    platform::DeleteFont(MessageFont);
    platform::DeleteFont(RubyFont);
    const TextStyle& style = WindowStyle(window);
    CellAdvance = style.mainSize;
    MessageFont = CreateMessageFont(window, -1);
    RubyFont = CreateRubyFont(window, -1);
    PrepareWaitIndicator(hwnd);
    HideHint(hwnd, 0);
    MakeEmptyRect(&PageDirtyRect);

    // The first line settles once per call whether the page has a speaker, and later pages of the
    // same message keep the answer. A style with a name line gives up one line when there is no
    // speaker.
    if (NoReadMarkRender == 0 && PageLineCount == 0) {
        PageLineLimit = style.linesPerPage;
        const char* first = LineText(source, li);
        NamedSpeakerLine = 0;
        NamelessSpeakerLine = 0;
        if (StartsWith(first, kOpenBracket)) {
            if (StartsWith(first, kEmptyName)) NamelessSpeakerLine = 1;
            else NamedSpeakerLine = 1;
        } else if (style.nameMode >= 1) {
            PageLineLimit -= 1;
        }
        OpenWindowForPage(hwnd, kind, NamedSpeakerLine);
    }

    s32 units = 1;
    s32 page_first_row = 0;
    // No source holds more lines than the ring; a log whose lines take no
    // rows (names without text, from a damaged save) cannot hold the loop.
    for (s32 read = 0; EngineState != 3 && read <= kLogLines; ++read) {
        // Logging must come before the reset, which sets the page buffer back to its start.
        if (PageLineCount >= PageLineLimit) {
            if (kind == kRenderLive) CommitPageToBacklog(hwnd);
            ResetWindowText(hwnd, 1);
        }
        const char* text = LineText(source, li);
        if (text == nullptr) text = "";
        PositionLine(&st, PageLineCount, units, text);
        st.column = 0;
        if (PageLineCount == 0) {
            if (kind == kRenderLive) {
                // The window remembers where its page will lie in the ring, so that it can be
                // redrawn from there later.
                PageRingIndex = BacklogWriteIndex;
                TextWindowTable[window].pageRingIndex = BacklogWriteIndex;
            } else {
                TextWindowTable[window].pageRingIndex = index;
            }
        }
        const s32 page_line = PageBuffer.currentLine;
        u8 kind_byte = 0;
        if (kind == kRenderLive) {
            kind_byte = MessageQueue.kinds[li];
            PageBuffer.kinds[page_line] = kind_byte;
            st.lineFlags = static_cast<s32>(MakeLineFlags(page_line == 0 ? 1 : 0, kind_byte));
            // The voice is stored one higher, so 0 in the ring means no voice; reading it back
            // subtracts 1.
            WriteAheadLineWords(page_line, static_cast<u32>(st.lineFlags), CurrentVoiceId + 1);
        } else if (source == Source::Page) {
            kind_byte = PageBuffer.kinds[li];
            // The flags of a page not yet logged are already in the ring, written ahead while it
            // was shown; only its text and kinds come from the page buffer.
            st.lineFlags = static_cast<s32>(BacklogRing.flags[(PageRingIndex + li) % kLogLines]);
        } else {
            kind_byte = BacklogRing.kinds[li];
            st.lineFlags = static_cast<s32>(BacklogRing.flags[li]);
        }
        if ((st.lineFlags & kLinePageStart) != 0) {
            ReadSpeakerLine(text, &st);
            // StopSkipAtUnread stands first so that it is called even when a replay or the setting
            // makes the answer 0. Speaker and read state stay in `st` for the remaining lines of
            // the page.
            st.read = StopSkipAtUnread(hwnd) != 0 && SceneReplayMode == 0 && Settings.mcolkidoku != 0 ? 1 : 0;
        }
        const bool speaker_colours = (GetVarBits(249, 1) & 1) != 0;
        st.colour = speaker_colours && st.speaker == 1 ? 24 : speaker_colours && st.speaker == 2 ? 25 : 20;
        // The voice waits for the second queued line, after the place of the speaker line.
        if (kind == kRenderLive && li == 1) PlayLineVoice(hwnd, st);

        if (kind == kRenderBacklogPage && StartsWith(text, kEmptyName)) {
            // A nameless speaker line takes no row of the view.
        } else {
            const s32 row = PageLineCount;
            units = RenderLineText(hwnd, &st, text, kind_byte, kind, nullptr, 0, 0);
            // Leaving before the line is counted keeps an interrupted line out of the page's
            // totals.
            if (EngineState == 3 || WaitCancelFlag != 0) break;
            if (kind == kRenderLive) EndPageLine();
            else if (kind == kRenderBacklogPage) RecordBacklogRow(row, page_first_row, li);
            else PageBuffer.currentLine = (PageBuffer.currentLine + 1) % kPageLines;
            PageLineCount += units;
        }

        li = source == Source::Queue ? li + 1 : (li + 1) % kLogLines;
        ++RenderedLineCount;
        const char* next = LineText(source, li);
        const bool next_page = source == Source::Ring && !Empty(next) && (BacklogRing.flags[li] & kLinePageStart) != 0;
        if (Empty(next) || next_page) {
            // Only the backlog window runs on from page to page; elsewhere one page, or the end of
            // the queue, finishes the work.
            if (window != kBacklogWindow || source == Source::Page) break;
            if (Empty(next)) {
                // The end of the log: the page shown goes on below when it
                // is not logged yet.
                if (ShouldLogPage(1) == 0) break;
                CurrentVoiceId = BacklogRing.voices[BacklogWriteIndex] - 1;
                source = Source::Page;
                li = 0;
                if (Empty(LineText(source, li))) break;
            }
            // One blank row parts two pages. If a page fills rows 0 to 2, row 3 is recorded as -1
            // and the next page's rows carry 4 as their first row.
            RecordBacklogRow(PageLineCount, -1, -1);
            PageLineCount += 1;
            page_first_row = PageLineCount;
        }
        if (PageLineCount >= PageLineLimit) {
            if (kind != kRenderLive) break;
            if (index == 0) WaitForClickAtMessageEnd(hwnd, 1);
            // The voice belonged to the page just finished; the next page is then written ahead
            // without one.
            CurrentVoiceId = -1;
            if (WaitCancelFlag != 0) break;
        }
    }

    if (kind != kRenderQuietly) MessageDrawing = 0;
    if (NoReadMarkRender == 0) {
        // A backlog page is presented by the view together with its marks
        // and buttons; the rectangle stays for it.
        if (kind != kRenderBacklogPage && !IsEmptyRect(PageDirtyRect)) {
            PresentTextRect(PageDirtyRect);
            MakeEmptyRect(&PageDirtyRect);
        }
        if (kind == kRenderLive && WaitCancelFlag == 0) {
            if (index == 0) {
                InPageWaitMark.pending = 0;
                WaitForClickAtMessageEnd(hwnd, 0);
                // A cancelled wait has done its work by ending this message and must not reach the
                // next one.
                WaitCancelFlag = 0;
            } else {
                MarkTextRead(hwnd, 1);
            }
        }
    }
    RestartBackgroundVoices(hwnd);
    if (kind == kRenderLive) {
        UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, -1, -1, -1);
        UpdateSystemButtons(hwnd, -1, -1, -1, 0, -1);
        if (BacklogOpen == 0 && (MessageWindowId == 0 || MessageWindowId == 1) && FaceLayer.hidden == 0) {
            FaceLayer.hidden = 1;
            FaceLayer.id = -1;
            FaceHiddenByBacklog = 0;
            PresentTextRect(FaceLayerRect());
        }
    }
}

// Shows the queued message as one step of the script. Logging the old page comes before the window
// is reset, and the speed setting is lent out and put back once the text is done.
void ShowMessage(platform::Hwnd hwnd, s32 mode, s32 n) {
    if (DemoAborted != 0) {
        ClearMessageQueue();
        ResumeRerunFlag = 0;
        return;
    }
    CommitPageToBacklog(hwnd);
    s32 shaken = 0;
    // With a text speed above 0 the shakes come before the text, otherwise after it. For n = 5
    // that is 5 and then 5 - 5 = 0, or none and then 5.
    if (mode == 3 && Settings.speed > 0) {
        ShakeScreen(hwnd, 16, n);
        shaken = n;
    }
    const s32 speed = Settings.speed;
    if (mode == 2 || mode == 3) Settings.speed = 0;
    if (mode == 4 && n >= 0 && n < kAnimChannelCount && AnimChannelParams[n].animation != -1) {
        // Plays the channel again while the text shows.
        AnimChannelTable[n].current = AnimChannelTable[n].frame_count;
        AnimChannelTable[n].stop_request = 0;
    }
    ResetWindowText(hwnd, 0);
    RenderMessage(hwnd, mode >= 1 && mode <= 3 ? 1 : 0, kRenderLive);
    CurrentVoiceId = -1;
    Settings.speed = speed;
    if (mode == 3) {
        // A rerun after resuming leaves out these shakes. The click wait follows here because the
        // render was told not to wait.
        if (ResumeRerunFlag == 0) ShakeScreen(hwnd, 16, n - shaken);
        WaitForClickAtMessageEnd(hwnd, 0);
        UpdateMenuItems(hwnd, 0, 0, 0, -1, -1, -1, -1, -1);
    } else if (mode == 4 && n >= 0 && n < kAnimChannelCount) {
        RequestAnimStop(hwnd, n);
    }
    ResumeRerunFlag = 0;
}

// Sets the renderer back to its starting values, together with the ruby state and the in-page wait
// mark that line drawing uses.
void ResetMessageRenderer() {
    PageLineLimit = 0;
    NamedSpeakerLine = 0;
    NamelessSpeakerLine = 0;
    MakeEmptyRect(&PageDirtyRect);
    CharactersShown = 0;
    MessageDrawing = 0;
    RenderedLineCount = 0;
    CurrentVoiceId = -1;
    MessageSpeedOffset = 0;
    NoReadMarkRender = 0;
    GroupRubyState = 0;
    InPageWaitMark = InPageWaitMarkState{};
}

}  // namespace velmora
