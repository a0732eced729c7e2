/*
 * Turns the text of a script into a list of timed events, or into one error message that names the
 * line. ScriptParser does the work a line at a time and carries the line count, the last time and
 * the snapshot names from one line to the next. parse_script() feeds it from a string,
 * load_script() from a file read in pieces, where partial() checks the bytes of a line before they
 * are kept. Both stop at the first fault and set the caller's script only when the whole text has
 * been accepted.
 */
#include "runner/script.h"

#include "hostio/message.h"
#include "platform/sim/mouse_buttons.h"
#include "runner/keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace runner {
using hostio::excerpt;
using hostio::reason;
using hostio::shown_path;

namespace {

// The words of a line, between white space (space, tab, CR, VT, FF).
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && space(line[i]))
            i++;
        size_t start = i;
        while (i < n && !space(line[i]))
            i++;
        // White space at the end of a line leaves nothing to add, so no word is ever empty.
        if (i > start)
            out.emplace_back(line, start, i - start);
    }
    return out;
}

bool parse_coordinate(const std::string &s, int16_t &v) {
    size_t i = s[0] == '-' ? 1 : 0;
    // At most six digits, so value stays below a million and cannot overflow a long; the exact
    // range is checked below.
    if (i == s.size() || s.size() - i > 6)
        return false;
    long value = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    // The sign is applied before the range check, since -32768 is allowed and 32768 is not.
    if (s[0] == '-')
        value = -value;
    if (value < -32768 || value > 32767)
        return false;
    v = static_cast<int16_t>(value);
    return true;
}

// An optional '-' and digits only, however many.
bool integer(const std::string &s) {
    // Only picks the error message for a refused coordinate: 40000 is an integer out of range, 4x
    // is no integer at all.
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); i++)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

bool parse_buttons(const std::string &s, uint16_t &buttons, std::string &why) {
    buttons = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = s.find('+', start);
        // The text up to the next '+', or to the end. "left+right" gives left, then right; "left+"
        // gives left, then an empty name, which is refused as unknown.
        std::string b = s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        uint16_t bit = b == "left"     ? sim::MOUSE_LEFT
                       : b == "right"  ? sim::MOUSE_RIGHT
                       : b == "middle" ? sim::MOUSE_MIDDLE
                                       : 0;
        if (!bit) {
            why = "unknown button '" + excerpt(b) + "' (left, right, middle, or a '+'-joined set of them)";
            return false;
        }
        // The bits gathered so far show a repeat, as in "left+left".
        if (buttons & bit) {
            why = "button '" + b + "' named twice";
            return false;
        }
        buttons |= bit;
        if (plus == std::string::npos)
            return true;
        start = plus + 1;
    }
}

// 1 to 64 ASCII letters, digits, '-' or '_', so a name can hold neither a dot nor a path
// separator.
bool valid_name(const std::string &s) {
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

} // namespace

// Works in integers, so no rounding creeps in: 4.25 gives whole 4 and frac 200000000 + 50000000,
// together 4250000000 ns. ".5" is accepted, while "5.", "." and an empty string are not. ns may
// have been written even when the result is false.
bool parse_seconds(const std::string &s, uint64_t &ns) {
    size_t i = 0, n = s.size();
    uint64_t whole = 0;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
        // Tested at each digit, so that a long row of digits is refused before whole can overflow.
        if (whole > max_run_seconds)
            return false;
        i++, digits++;
    }
    uint64_t frac = 0, scale = 1000000000;
    if (i < n && s[i] == '.') {
        i++;
        size_t places = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            // The ninth place is one nanosecond; a tenth would bring scale to 0 and be lost
            // silently.
            if (++places > 9)
                return false;
            scale /= 10;
            frac += static_cast<uint64_t>(s[i] - '0') * scale;
            i++, digits++;
        }
        if (places == 0)
            return false;
    }
    if (i != n || digits == 0)
        return false;
    ns = whole * 1000000000 + frac;
    // The loop lets whole reach the maximum itself, so a fraction on top of it is caught here.
    return ns <= max_run_seconds * 1000000000;
}

// The script a line at a time, so that a file is refused at its first bad
// line however long it is, and held only as the events it makes.
class ScriptParser {
  public:
    explicit ScriptParser(const std::string &name) : name_(name) {}

    // One line without its newline; false with error set at a fault.
    bool line(const std::string &raw, std::string &error);
    // Bytes of a line still being read: a NUL or a line too long is refused
    // at once, before the rest of it comes.
    bool partial(const char *bytes, size_t size, size_t so_far, std::string &error);
    // Moves the events out, so it is called last, after the final line.
    Script take() { return std::move(parsed_); }

  private:
    bool fail(const std::string &why, std::string &error) const {
        // number_ counts the lines finished, so the line at fault is one further: after four good
        // lines the message says 5.
        error = name_ + ":" + std::to_string(number_ + 1) + ": " + why;
        return false;
    }

    std::string name_;
    Script parsed_;
    // The snapshot names used so far, to refuse a second use.
    std::set<std::string> snapshots_;
    // The time of the latest event in ns; 0 lets the first event come at any time.
    uint64_t last_ = 0;
    int number_ = 0;  // lines done
};

bool ScriptParser::partial(const char *bytes, size_t size, size_t so_far, std::string &error) {
    if (std::memchr(bytes, '\0', size))
        return fail("a NUL byte in the line", error);
    // so_far is what the caller already holds of the line. load_script() asks before it appends,
    // so its line never grows past the limit.
    if (so_far + size > max_script_line)
        return fail("a line longer than " + std::to_string(max_script_line) + " bytes", error);
    return true;
}

bool ScriptParser::line(const std::string &raw, std::string &error) {
    // Repeats the check for the whole line, since parse_script() does not call partial() itself.
    if (!partial(raw.data(), raw.size(), 0, error))
        return false;
    auto fail = [&](const std::string &why) { return this->fail(why, error); };
    // A '#' starts a comment wherever it stands, even inside a word; without one, find gives npos
    // and the whole line is kept.
    std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> w = words(line);
    if (w.empty()) {
        // Blank and comment lines count too, or later messages would name the wrong line.
        number_++;
        return true;
    }
    ScriptEvent e;
    e.line = number_ + 1;
    if (!parse_seconds(w[0], e.ns))
        return fail("'" + excerpt(w[0]) + "' is not a time in seconds (a decimal such as 4.25, at most " +
                    std::to_string(max_run_seconds) + ", a day)");
    // Equal times are allowed, earlier ones are not. Player relies on this order: it sorts its key
    // steps but not its mouse events or snapshots.
    if (e.ns < last_)
        return fail("time " + excerpt(w[0]) + " is before the line above");
    if (w.size() < 2)
        return fail("an event is missing after the time (move, press, release, key, keydown, keyup or snapshot)");
    const std::string &verb = w[1];
    // The number of words including the time and the verb: 4 for a move, 3 or 4 for a key, 3 for
    // the rest. A key line of five words gets 3 here and so fails the test below.
    size_t want = verb == "move" || (verb == "key" && w.size() == 4) ? 4 : 3;
    if (verb == "move") {
        e.action = Action::Move;
    } else if (verb == "press") {
        e.action = Action::Press;
    } else if (verb == "release") {
        e.action = Action::Release;
    } else if (verb == "snapshot") {
        e.action = Action::Snapshot;
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
        e.action = verb == "key" ? Action::Key : verb == "keydown" ? Action::KeyDown : Action::KeyUp;
    } else {
        return fail("unknown event '" + excerpt(verb) + "' (move, press, release, key, keydown, keyup or snapshot)");
    }
    bool keyed = e.action == Action::Key || e.action == Action::KeyDown || e.action == Action::KeyUp;
    // Must come before the switch, which reads w[2] and w[3] without looking at the size again.
    if (w.size() != want)
        return fail(verb + (verb == "move"                ? " takes X and Y"
                            : verb == "key"               ? " takes a NAME and may give MS"
                            : verb == "snapshot" || keyed ? " takes a NAME"
                                                          : " takes B"));
    std::string why;
    switch (e.action) {
    case Action::Move:
        for (int i : {2, 3}) {
            int16_t &v = i == 2 ? e.x : e.y;
            if (!parse_coordinate(w[i], v)) {
                if (integer(w[i]))
                    return fail(std::string(i == 2 ? "X" : "Y") + " '" + excerpt(w[i]) +
                                "' is out of range (-32768 to 32767)");
                return fail("'" + excerpt(w[2] + " " + w[3]) + "' is not a position (two integers)");
            }
        }
        break;
    case Action::Press:
    case Action::Release:
        if (!parse_buttons(w[2], e.buttons, why))
            return fail(why);
        break;
    case Action::Snapshot:
        if (!valid_name(w[2]))
            return fail("'" + excerpt(w[2]) + "' is not a snapshot name (letters, digits, '-', '_')");
        if (w[2] == "final")
            return fail("snapshot name '" + w[2] + "' is taken by the run's own pictures");
        // insert reports false in second when the name is already there.
        if (!snapshots_.insert(w[2]).second)
            return fail("snapshot name '" + w[2] + "' is used twice");
        e.name = w[2];
        break;
    case Action::Key:
    case Action::KeyDown:
    case Action::KeyUp:
        e.key = key_by_name(w[2]);
        if (!e.key)
            return fail("unknown key '" + excerpt(w[2]) + "' (X keysym names as xdotool takes them: " +
                        key_name_examples + ")");
        e.name = w[2];
        e.hold_ns = key_hold_ms * 1000000;
        // Only a key line gets here with four words; keydown and keyup were held to three.
        if (w.size() == 4) {
            const std::string &ms = w[3];
            uint64_t v = 0;
            // Five digits at most, so v cannot overflow before it is compared. "80" becomes
            // 80000000 ns; 0 is valid and puts press and release at the same moment.
            bool digits = !ms.empty() && ms.size() <= 5;
            for (char c : ms)
                digits = digits && c >= '0' && c <= '9';
            for (size_t i = 0; digits && i < ms.size(); i++)
                v = v * 10 + static_cast<uint64_t>(ms[i] - '0');
            if (!digits || v > max_key_hold_ms)
                return fail("'" + excerpt(ms) + "' is not a time in milliseconds (a whole number from 0 to " +
                            std::to_string(max_key_hold_ms) + ")");
            e.hold_ns = v * 1000000;
        }
        break;
    }
    // Read before e is moved into the list. A line that fails never gets here, so number_ still
    // points at it for the message.
    last_ = e.ns;
    number_++;
    parsed_.events.push_back(std::move(e));
    return true;
}

bool parse_script(const std::string &text, const std::string &name, Script &script, std::string &error) {
    ScriptParser parser(name);
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl;
        if (!parser.line(text.substr(at, end - at), error))
            return false;
        // Steps over the newline. Text that ends in one yields no extra empty line, and without
        // one at lands past the end and the loop stops.
        at = end + 1;
    }
    script = parser.take();
    return true;
}

namespace {

const char *file_kind(mode_t mode) {
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

} // namespace

bool load_script(const std::string &path, Script &script, std::string &error) {
    std::string shown = shown_path(path);
    // without waiting for a writer, should it be a FIFO
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = shown + ": cannot read the script: " + reason(errno);
        return false;
    }
    struct stat st;
    // Asks about the open descriptor rather than the path, so the file checked is the one read.
    if (::fstat(fd, &st) != 0) {
        // The reason is taken before close, which may change errno.
        error = shown + ": cannot read the script: " + reason(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = shown + ": cannot read the script: " + file_kind(st.st_mode) + ", not a file";
        ::close(fd);
        return false;
    }
    ScriptParser parser(shown);
    std::string line;
    std::vector<char> buf(65536);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = shown + ": cannot read the script: " + reason(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        const char *p = buf.data(), *end = p + n;
        while (p < end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char *stop = nl ? nl : end;
            // Checks the piece up to the newline, or to the end of the buffer, together with what
            // line holds from earlier reads.
            if (!parser.partial(p, static_cast<size_t>(stop - p), line.size(), error)) {
                ::close(fd);
                return false;
            }
            line.append(p, stop);
            // The line goes on in the next read: if a buffer ends after "1.5 mo", line keeps that
            // and the next piece adds "ve 10 20".
            if (!nl)
                break;
            if (!parser.line(line, error)) {
                ::close(fd);
                return false;
            }
            line.clear();
            p = nl + 1;
        }
    }
    ::close(fd);
    // The last line may lack its newline, and is then still waiting here.
    if (!line.empty() && !parser.line(line, error))
        return false;
    script = parser.take();
    return true;
}

} // namespace runner
