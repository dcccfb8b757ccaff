#include "SaveDialog.h"

#include "PathText.h"
#include "Unicode.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace pavix::files {

namespace {

// A channel that carries one value from one sender to one receiver. The
// receiver learns when the sender is dropped without sending.
class AnswerChannel {
public:
    void send(std::optional<std::string> value)
    {
        std::lock_guard lock(m_mutex);
        if (!m_value)
            m_value = std::move(value);
        m_ready.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }
    // The value, or none inside none when the sender went away first.
    std::optional<std::optional<std::string>> receive()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_value.has_value() || m_closed; });
        return m_value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<std::optional<std::string>> m_value;
    bool m_closed { false };
};

// The sending end: closing the channel when dropped, sent or not.
class AnswerSender {
public:
    explicit AnswerSender(std::shared_ptr<AnswerChannel> channel)
        : m_channel(std::move(channel))
    {
    }
    ~AnswerSender() { m_channel->close(); }
    AnswerSender(AnswerSender const&) = delete;
    AnswerSender& operator=(AnswerSender const&) = delete;
    void send(std::optional<std::string> value) { m_channel->send(std::move(value)); }

private:
    std::shared_ptr<AnswerChannel> m_channel;
};

}

host::SaveDialogSpec save_dialog_spec(std::string const& window_label, std::string const& default_path)
{
    host::SaveDialogSpec spec;
    spec.window_label = window_label;
    spec.filters.push_back({ "Text", { "txt", "md", "log" } });
    spec.proposed_name = path_file_name(default_path);
    if (auto parent = path_parent(default_path); parent && !parent->empty())
        spec.folder = *parent;
    return spec;
}

Result<Json> choose_save_path(host::App& app, std::string const& window_label, std::string const& default_path)
{
    TRY(refuse_nul_in_path(default_path));
    auto channel = std::make_shared<AnswerChannel>();
    auto sender = std::make_shared<AnswerSender>(channel);
    auto spec = save_dialog_spec(window_label, default_path);
    bool posted = app.post_to_main([&app, sender = std::move(sender), spec = std::move(spec)]() mutable {
        sender->send(app.show_save_dialog(spec));
    });
    if (!posted)
        return Error { "the event loop no longer takes jobs" };
    auto answer = channel->receive();
    if (!answer)
        return Error { "receiving on a closed channel" };
    if (!*answer)
        return Json();
    // The page could only name such a path with replacement characters,
    // which may name another file.
    if (!is_valid_utf8(**answer))
        return Error { CHOSEN_PATH_NOT_UTF8_TEXT };
    return Json(**answer);
}

}
