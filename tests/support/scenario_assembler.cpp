/*
 * Turns scenario source text into the binary block the script engine reads, and packs blocks into
 * an archive. Each line is stripped of its comment and handled by Statement, which appends bytes
 * to the code and, through the operand helpers, text to the string pool. Jump targets given by
 * name are left as zero words and filled in after the last line, so a mark may be used before it
 * is defined. Block then joins head, label table, code and pool. Any mistake in the source throws
 * with its line number, so no partial block comes out.
 */
#include "support/scenario_assembler.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "base/le.h"
#include "base/sjis.h"
#include "script/command_table.h"
#include "script/expression.h"
#include "script/interpreter.h"
#include "script/scenario.h"
#include "support/archive_writer.h"

namespace velmora::testing {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Good for one Run: code, pool, marks and line count build up in the fields and are not reset.
// Operands are views into the source text, which must live until Run returns.
class Assembler {
public:
    std::vector<u8> Run(std::string_view source) {
        size_t start = 0;
        // The `<=` gives text that ends in a newline one last empty line, which Statement ignores;
        // `start` then passes the size and the loop ends.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string_view::npos) end = source.size();
            ++line_;
            Statement(StripComment(source.substr(start, end - start)));
            start = end + 1;
        }
        // Only now are all marks known. The error names the line that used the mark, as line_
        // already stands at the last one.
        for (const Fixup& f : fixups_) {
            auto it = marks_.find(f.mark);
            if (it == marks_.end()) Fail(f.line, "no mark named " + f.mark);
            WriteU16(code_.data() + f.at, it->second);
        }
        return Block();
    }

private:
    // `at` is the offset in code_ of the placeholder word that will receive the mark's offset.
    struct Fixup {
        size_t at;
        std::string mark;
        int line;
    };

    [[noreturn]] void Fail(int line, const std::string& what) {
        throw std::runtime_error("scenario line " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void Fail(const std::string& what) { Fail(line_, what); }

    // A semicolon inside quotes is text. Within quotes a backslash hides the next character, so \"
    // doesn't close the string.
    static std::string_view StripComment(std::string_view s) {
        bool quoted = false;
        for (size_t i = 0; i < s.size(); ++i) {
            if (quoted && s[i] == '\\') {
                ++i;
            } else if (s[i] == '"') {
                quoted = !quoted;
            } else if (!quoted && s[i] == ';') {
                return s.substr(0, i);
            }
        }
        return s;
    }

    // Splits at commas outside quotes: `5, "a,b"` gives two operands. No text gives no operands,
    // but a leading, doubled or trailing comma is an error. Quote handling must agree with
    // StripComment.
    std::vector<std::string_view> SplitOperands(std::string_view s) {
        std::vector<std::string_view> out;
        s = Trim(s);
        if (s.empty()) return out;
        bool quoted = false;
        size_t from = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (quoted && s[i] == '\\') {
                ++i;
            } else if (s[i] == '"') {
                quoted = !quoted;
            } else if (!quoted && s[i] == ',') {
                out.push_back(Trim(s.substr(from, i - from)));
                from = i + 1;
            }
        }
        if (quoted) Fail("unterminated string");
        out.push_back(Trim(s.substr(from)));
        for (std::string_view o : out) {
            if (o.empty()) Fail("empty operand");
        }
        return out;
    }

    // Takes decimal or 0x numbers with an optional minus in front: -0x10 gives -16. The whole text
    // must be used up, so 12a fails.
    s64 Number(std::string_view s) {
        s = Trim(s);
        bool negative = !s.empty() && s.front() == '-';
        if (negative) s.remove_prefix(1);
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            s.remove_prefix(2);
            base = 16;
        }
        s64 v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size()) Fail("not a number: " + std::string(s));
        return negative ? -v : v;
    }

    s64 Ranged(std::string_view s, s64 lo, s64 hi) {
        s64 v = Number(s);
        if (v < lo || v > hi) Fail("out of range: " + std::string(s));
        return v;
    }

    void Byte(s64 v) { code_.push_back(static_cast<u8>(v)); }
    // Low byte first, keeping the low 16 bits: -2 becomes FE FF.
    void Word(s64 v) {
        code_.push_back(static_cast<u8>(v));
        code_.push_back(static_cast<u8>(v >> 8));
    }
    // Accepts signed and unsigned spellings of a word: -1 and 65535 both give FF FF.
    void Word16(std::string_view s) { Word(Ranged(s, -32768, 65535)); }

    // `@name` leaves a zero word and a fixup; a plain number is taken as the code offset itself.
    void Target(std::string_view s) {
        if (!s.empty() && s.front() == '@') {
            fixups_.push_back({code_.size(), std::string(s.substr(1)), line_});
            Word(0);
        } else {
            Word(Ranged(s, 0, 65535));
        }
    }

    // Four bytes. For an immediate, `word` is kImmediateValue and the mask field carries the
    // number.
    void Value(u8 word, u16 mask) {
        Byte(kTokenValue);
        Byte(word);
        Word(mask);
    }

    // Codes tokens in the order written, with no precedence or reordering, so the source must
    // already be in the evaluator's order. Tokens need blanks between them: 1+2 is a single token
    // and fails as a number. `[3:0x1] 1 ==` becomes two values of 4 bytes, an operator of 2 and
    // the end token, 11 bytes in all.
    void Expression(std::string_view s) {
        static const std::map<std::string_view, u8> kOperators = {
            {">", kOpGreater}, {"<=", kOpLessEqual}, {"!=", kOpNotEqual}, {"==", kOpEqual},
            {">=", kOpGreaterEqual}, {"<", kOpLess}, {"!", kOpNot}, {"&&", kOpAnd},
            {"||", kOpOr}, {"+", kOpAdd}, {"-", kOpSubtract}, {"*", kOpMultiply},
            {"/", kOpDivide}, {"%", kOpModulo},
        };
        size_t i = 0;
        bool any = false;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            if (i == s.size()) break;
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
            std::string_view token = s.substr(i, j - i);
            i = j;
            any = true;
            if (auto op = kOperators.find(token); op != kOperators.end()) {
                Byte(1);
                Byte(op->second);
            } else if (token.starts_with("op(") && token.ends_with(")")) {
                Byte(1);
                // Writes an operator by number, which also reaches codes that have no spelling in
                // the table above.
                Byte(Ranged(token.substr(3, token.size() - 4), 0, 255));
            } else if (token.front() == '[' && token.back() == ']') {
                std::string_view inner = token.substr(1, token.size() - 2);
                size_t colon = inner.find(':');
                s64 word = Ranged(inner.substr(0, colon), 0, 254);
                // Without a colon the mask covers all 16 bits.
                s64 mask = colon == std::string_view::npos ? 0xFFFF : Ranged(inner.substr(colon + 1), 0, 0xFFFF);
                Value(static_cast<u8>(word), static_cast<u16>(mask));
            } else {
                Value(kImmediateValue, static_cast<u16>(Ranged(token, -32768, 65535)));
            }
        }
        if (!any) Fail("empty expression");
        Byte(kTokenEnd);
    }

    // Drops the quotes, turns each backslash pair into its second character (so \n is just n),
    // converts to CP932 and stores the text with a closing zero. Equal texts share one entry:
    // "ab", "c", "ab" get offsets 0, 3 and 0.
    u16 PoolString(std::string_view quoted) {
        std::string utf8;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
            utf8 += quoted[i];
        }
        std::string text = Utf8ToSjis(utf8);
        auto it = strings_.find(text);
        if (it != strings_.end()) return it->second;
        // Offsets are 16-bit, so the pool must stay within their reach.
        if (pool_.size() + text.size() + 1 > 0xFFFF) Fail("string pool full");
        u16 offset = static_cast<u16>(pool_.size());
        pool_.insert(pool_.end(), text.begin(), text.end());
        pool_.push_back(0);
        strings_.emplace(text, offset);
        return offset;
    }

    void StringOperand(std::string_view s) {
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
            Word(PoolString(s));
        } else if (s.front() == '#') {
            // `#n` is written as it stands, so it can name an offset at which no pooled string
            // starts.
            Word(Ranged(s.substr(1), 0, 65535));
        } else {
            Fail("not a string operand: " + std::string(s));
        }
    }

    // The opcode and operands of a command, checked against the table.
    void Command(const std::vector<std::string_view>& ops, size_t first) {
        if (ops.size() <= first) Fail("command missing");
        std::string_view name = ops[first];
        s32 opcode = -1;
        // A leading digit means an opcode number; anything else is looked up by name.
        if (!name.empty() && name.front() >= '0' && name.front() <= '9') {
            opcode = static_cast<s32>(Ranged(name, 0, 255));
        } else {
            opcode = FindCommand(std::string(name).c_str());
            if (opcode < 0) Fail("unknown command " + std::string(name));
        }
        // One letter per operand, so the string's length is the number of operands the command
        // takes.
        const char* kinds = CommandTable[opcode].operands;
        size_t given = ops.size() - first - 1;
        if (given != std::strlen(kinds)) {
            Fail("command " + std::to_string(opcode) + " takes " + std::to_string(std::strlen(kinds)) +
                 " operands (" + kinds + "), got " + std::to_string(given));
        }
        Byte(opcode);
        for (size_t k = 0; k < given; ++k) {
            std::string_view op = ops[first + 1 + k];
            // E is coded as an expression of varying length, S as a pool offset, and any other
            // letter as a plain 16-bit word.
            switch (kinds[k]) {
                case 'E': Expression(op); break;
                case 'S': StringOperand(op); break;
                default: Word16(op); break;
            }
        }
    }

    void Want(const std::vector<std::string_view>& ops, size_t n, std::string_view keyword) {
        if (ops.size() != n) Fail(std::string(keyword) + " takes " + std::to_string(n) + " operands");
    }

    // Names written as `name:` must be unique. Code too long for a 16-bit offset is refused by
    // Block at the latest, so a cut-off offset doesn't get out.
    void Mark(const std::string& name) {
        if (!marks_.emplace(name, static_cast<u16>(code_.size())).second) Fail("mark defined twice: " + name);
    }

    void Statement(std::string_view line) {
        line = Trim(line);
        if (line.empty()) return;
        if (line.back() == ':' && line.find(' ') == std::string_view::npos) {
            Mark(std::string(line.substr(0, line.size() - 1)));
            return;
        }
        // The keyword ends at the first blank; the rest is split into operands before the keyword
        // is looked at, so quoting errors show for any statement.
        size_t space = line.find_first_of(" \t");
        std::string_view keyword = line.substr(0, space);
        std::vector<std::string_view> ops =
            SplitOperands(space == std::string_view::npos ? std::string_view{} : line.substr(space));
        if (code_.size() > 0xFFFF) Fail("code too long");

        if (keyword == "label") {
            Want(ops, 1, keyword);
            s64 n = Ranged(ops[0], -32768, 65535);
            // The table keeps the number as 16 bits, so -1 and 65535 are the same label there. As
            // a mark it goes by its decimal text: `label 0x10` is reached with @16.
            labels_.push_back({static_cast<u16>(n), static_cast<u16>(code_.size())});
            marks_.emplace(std::to_string(n), static_cast<u16>(code_.size()));  // the first one counts
        } else if (keyword == "cmd") {
            Byte(kStatementCmd);
            Command(ops, 0);
        } else if (keyword == "set") {
            Want(ops, 3, keyword);
            Byte(kStatementSet);
            Byte(Ranged(ops[0], 0, 255));
            Word(Ranged(ops[1], 0, 0xFFFF));
            Expression(ops[2]);
        } else if (keyword == "setcmd") {
            if (ops.size() < 3) Fail("setcmd takes a word, a mask and a command");
            Byte(kStatementSetCmd);
            Byte(Ranged(ops[0], 0, 255));
            Word(Ranged(ops[1], 0, 0xFFFF));
            Command(ops, 2);
        } else if (keyword == "goto") {
            Want(ops, 1, keyword);
            Byte(kStatementGoto);
            Target(ops[0]);
        } else if (keyword == "if") {
            Want(ops, 2, keyword);
            Byte(kStatementIf);
            Expression(ops[0]);
            Target(ops[1]);
        } else if (keyword == "switch") {
            // Seven operands make two cases: after the statement byte come the word, the mask, the
            // default target, the count and 3 bytes for each case, 13 bytes in all.
            if (ops.size() < 3 || (ops.size() - 3) % 2 != 0) Fail("switch takes word, mask, default and pairs");
            Byte(kStatementSwitch);
            Byte(Ranged(ops[0], 0, 255));
            Word(Ranged(ops[1], 0, 0xFFFF));
            Target(ops[2]);
            size_t cases = (ops.size() - 3) / 2;
            // The count is stored in one byte.
            if (cases > 255) Fail("too many cases");
            Byte(static_cast<s64>(cases));
            for (size_t c = 0; c < cases; ++c) {
                std::string_view value = ops[3 + 2 * c];
                // Numbers stop at 254; the wildcard is written as `*`.
                Byte(value == "*" ? kSwitchWildcard : Ranged(value, 0, 254));
                Target(ops[4 + 2 * c]);
            }
        } else if (keyword == "jump") {
            Want(ops, 1, keyword);
            Byte(kStatementJump);
            Expression(ops[0]);
        } else if (keyword == "gosub") {
            Want(ops, 2, keyword);
            Byte(kStatementGosub);
            Expression(ops[0]);
            Expression(ops[1]);
        } else if (keyword == "gotolabel") {
            Want(ops, 1, keyword);
            Byte(kStatementGotoLabel);
            Expression(ops[0]);
        } else if (keyword == "return") {
            Want(ops, 0, keyword);
            Byte(kStatementReturn);
        } else if (keyword == "call") {
            Want(ops, 3, keyword);
            Byte(kStatementCall);
            for (std::string_view op : ops) Expression(op);
        } else if (keyword == "end") {
            Want(ops, 0, keyword);
            Byte(kStatementEnd);
        } else if (keyword == "bytes") {
            // Reads the raw line again, as its values are parted by blanks and not commas. They
            // are hex without a prefix, which is added here: 1F gives 31.
            std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space);
            size_t i = 0;
            while (i < rest.size()) {
                while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
                size_t j = i;
                while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
                if (j > i) Byte(Ranged("0x" + std::string(rest.substr(i, j - i)), 0, 255));
                i = j;
            }
        } else {
            Fail("unknown statement " + std::string(keyword));
        }
    }

    std::vector<u8> Block() {
        if (code_.size() > 0xFFFF) Fail("code too long");
        // The table's length is a 16-bit byte count, which allows 16383 labels of 4 bytes.
        if (labels_.size() * 4 > 0xFFFF) Fail("label table too long");
        // Ordered by code offset, not by label number; labels at the same offset keep their source
        // order.
        std::stable_sort(labels_.begin(), labels_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // Only the two lengths are set in the head, and its other bytes stay zero. The pool's
        // length is not recorded; the pool simply follows the code.
        std::vector<u8> block(kScenarioHeadSize, 0);
        WriteU16(block.data() + 4, static_cast<u16>(labels_.size() * 4));
        WriteU16(block.data() + 6, static_cast<u16>(code_.size()));
        for (const auto& [label, offset] : labels_) {
            block.push_back(static_cast<u8>(label));
            block.push_back(static_cast<u8>(label >> 8));
            block.push_back(static_cast<u8>(offset));
            block.push_back(static_cast<u8>(offset >> 8));
        }
        block.insert(block.end(), code_.begin(), code_.end());
        block.insert(block.end(), pool_.begin(), pool_.end());
        return block;
    }

    int line_ = 0;
    std::vector<u8> code_;
    std::vector<u8> pool_;
    // Keyed by the converted text, giving its pool offset.
    std::map<std::string, u16> strings_;
    // Holds both `name:` marks and label numbers as text, giving code offsets.
    std::map<std::string, u16> marks_;
    std::vector<std::pair<u16, u16>> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace

std::vector<u8> AssembleScenario(std::string_view source) { return Assembler().Run(source); }

// An entry's position is its block number, so gaps are filled with a bare zero head: blocks 0 and
// 2 give three entries, the middle one without labels or code. An empty map gives an archive
// without entries, and negative numbers are left out.
std::vector<u8> BuildScenarioArchive(const std::map<s32, std::vector<u8>>& blocks, bool compress) {
    ArchiveWriter writer;
    s32 last = blocks.empty() ? -1 : blocks.rbegin()->first;
    const std::vector<u8> empty(kScenarioHeadSize, 0);
    for (s32 n = 0; n <= last; ++n) {
        auto it = blocks.find(n);
        const std::vector<u8>& block = it != blocks.end() ? it->second : empty;
        writer.Add(compress ? LzssEntry(block) : StoredEntry(block));
    }
    return writer.Build();
}

bool WriteScenarioArchive(const std::string& native_folder, const std::map<s32, std::vector<u8>>& blocks,
                          bool compress) {
    return WriteNativeFile(native_folder + "/sall.snl", BuildScenarioArchive(blocks, compress));
}

}  // namespace velmora::testing
