#include "runner/script.h"

#include "hostio/message.h"
#include "platform/sim/mouse_buttons.h"
#include "runner/keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <sstream>

namespace host {

namespace {

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

bool parse_coordinate(const std::string &s, int16_t &v) {
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size() || s.size() - i > 6)
        return false;
    long value = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    if (s[0] == '-')
        value = -value;
    if (value < -32768 || value > 32767)
        return false;
    v = static_cast<int16_t>(value);
    return true;
}

bool parse_buttons(const std::string &s, uint16_t &buttons, std::string &why) {
    buttons = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = s.find('+', start);
        std::string b = s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        uint16_t bit = b == "left"     ? sim::MOUSE_LEFT
                       : b == "right"  ? sim::MOUSE_RIGHT
                       : b == "middle" ? sim::MOUSE_MIDDLE
                                       : 0;
        if (!bit) {
            why = "unknown button '" + excerpt(b) + "' (left, right, middle, or a '+'-joined set of them)";
            return false;
        }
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

bool valid_name(const std::string &s) {
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

} // namespace

bool parse_seconds(const std::string &s, uint64_t &ns) {
    size_t i = 0, n = s.size();
    uint64_t whole = 0;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
        whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
        if (whole > max_run_seconds)
            return false;
        i++, digits++;
    }
    uint64_t frac = 0, scale = 1000000000;
    if (i < n && s[i] == '.') {
        i++;
        size_t places = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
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
    return ns <= max_run_seconds * 1000000000;
}

bool parse_script(const std::string &text, const std::string &name, Script &script, std::string &error) {
    Script parsed;
    std::set<std::string> snapshots;
    uint64_t last = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string &why) {
        error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        number++;
        std::string line = raw.substr(0, raw.find('#'));
        if (line.find('\0') != std::string::npos)
            return fail("a NUL byte in the line");
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        ScriptEvent e;
        e.line = number;
        if (!parse_seconds(w[0], e.ns))
            return fail("'" + excerpt(w[0]) + "' is not a time in seconds (a decimal such as 4.25, at most " +
                        std::to_string(max_run_seconds) + ", a day)");
        if (e.ns < last)
            return fail("time " + w[0] + " is before the line above");
        last = e.ns;
        if (w.size() < 2)
            return fail("an event is missing after the time (move, press, release, key, keydown, keyup or snapshot)");
        const std::string &verb = w[1];
        size_t want = verb == "move" ? 4 : 3;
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
        if (w.size() != want)
            return fail(verb + (verb == "move"                           ? " takes X and Y"
                                : verb == "snapshot" || keyed ? " takes a NAME"
                                                                         : " takes B"));
        std::string why;
        switch (e.action) {
        case Action::Move:
            if (!parse_coordinate(w[2], e.x) || !parse_coordinate(w[3], e.y))
                return fail("'" + excerpt(w[2] + " " + w[3]) + "' is not a position (two integers)");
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
            if (!snapshots.insert(w[2]).second)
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
            break;
        }
        parsed.events.push_back(std::move(e));
    }
    script = std::move(parsed);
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
    std::string shown = printable(path);
    // without waiting for a writer, should it be a FIFO
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = shown + ": cannot read the script: " + reason(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = shown + ": cannot read the script: " + reason(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = shown + ": cannot read the script: " + file_kind(st.st_mode) + ", not a file";
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = shown + ": cannot read the script: " + reason(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return parse_script(text, shown, script, error);
}

} // namespace host
