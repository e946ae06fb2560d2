/*
 * Parses JSON with the library's callback parser and passes every accepted event to a tracker that
 * mirrors the open containers as a stack of frames. Each object frame keeps the member names seen
 * so far, and a name inserted twice records the JSON pointer of that object. The callback also
 * refuses containers at or beyond the depth limit, which keeps them out of the result and out of
 * the tracker.
 */
#include "util/json_repeats.h"

#include <cstddef>
#include <unordered_set>

namespace vorlane {

namespace {

using nlohmann::json;

// Follows the parser's events to know the pointer of the container being read.
class RepeatTracker {
public:
    // Starts push a frame and ends pop one, so the stack matches the open containers the callback
    // let through; returning true means the tracker itself never discards anything.
    bool on_event(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: frames_.push_back(Frame{true, {}, {}, 0}); break;
            case json::parse_event_t::array_start: frames_.push_back(Frame{false, {}, {}, 0}); break;
            case json::parse_event_t::key: {
                Frame& frame = frames_.back();
                const std::string& name = parsed.get_ref<const std::string&>();
                // The pointer never includes the innermost frame's member, so it names the object
                // itself: {"a":{"b":1,"b":2}} records "/a".
                if (!frame.names.insert(name).second) found_.push_back(current_pointer());
                frame.member = name;
                break;
            }
            case json::parse_event_t::value: value_done(); break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // A finished container counts as one element of any array around it, hence
                // value_done after the pop.
                frames_.pop_back();
                value_done();
                break;
        }
        return true;
    }

    std::vector<std::string> take_found() { return std::move(found_); }

private:
    struct Frame {
        bool is_object;
        std::unordered_set<std::string> names;
        std::string member;  // the member being read (objects)
        std::size_t index;  // the element being read (arrays)
    };

    void value_done() {
        if (!frames_.empty() && !frames_.back().is_object) ++frames_.back().index;
    }

    // Escapes each character on its own, so a ~ written as ~0 is never mistaken for part of a ~1:
    // "a/b~" becomes "/a~1b~0".
    static void append_segment(std::string& pointer, const std::string& segment) {
        pointer += '/';
        for (char c : segment) {
            if (c == '~') {
                pointer += "~0";
            } else if (c == '/') {
                pointer += "~1";
            } else {
                pointer += c;
            }
        }
    }

    // The pointer of the innermost open container.
    std::string current_pointer() const {
        std::string pointer;
        // Stops before the last frame, since each frame contributes the member or index through
        // which its child was reached.
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
            const Frame& frame = frames_[i];
            append_segment(pointer, frame.is_object ? frame.member : std::to_string(frame.index));
        }
        return pointer;
    }

    std::vector<Frame> frames_;
    std::vector<std::string> found_;
};

}  // namespace

std::optional<JsonWithRepeats> parse_json_with_repeats(std::string_view text, std::size_t max_depth) {
    RepeatTracker tracker;
    bool too_deep = false;
    // `depth` counts the containers around the event's value (a key's own
    // object included). The parser still reads what a refused container
    // holds and reports its starts and keys, never its values or ends.
    const auto callback = [&](int depth, json::parse_event_t event, json& parsed) {
        const auto level = static_cast<std::size_t>(depth);
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // With max_depth 1 the top-level container (depth 0) is kept and any container
                // inside it (depth 1) is refused. A refused container never reaches the tracker,
                // and the keys inside it lie above max_depth and are refused too, so pushes and
                // pops stay balanced.
                if (level >= max_depth) {
                    too_deep = true;
                    return false;
                }
                break;
            case json::parse_event_t::key:
                if (level > max_depth) return false;
                break;
            default: break;
        }
        return tracker.on_event(event, parsed);
    };
    // The false argument turns off exceptions: invalid text yields a discarded value instead.
    json value = json::parse(text, callback, false);
    if (value.is_discarded()) return std::nullopt;
    return JsonWithRepeats{std::move(value), tracker.take_found(), too_deep};
}

bool json_pointer_within(std::string_view pointer, std::string_view base) {
    if (pointer.substr(0, base.size()) != base) return false;
    // The prefix must end at a segment boundary: "/database" against "/data" fails on the 'b'. An
    // empty base holds every pointer.
    return pointer.size() == base.size() || pointer[base.size()] == '/';
}

}  // namespace vorlane
