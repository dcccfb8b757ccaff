// The open, save and message dialogs: native GTK dialogs, or the scripted
// provider when the "dialog.script" setting names a script.
#include "GtkAppInternal.h"

namespace pavix::host {

namespace {

// Lives on the heap from run_file_dialog until on_file_response deletes it. It holds the one
// reference to the native dialog: such a dialog is no widget, so no parent window owns it and it
// must be unreferenced by hand.
struct FileDialog {
    GtkFileChooserNative* dialog;
    bool multiple;
    FrameworkDone done;
};

// Reads `filters` as an array of objects with a `name` and a list of `extensions`. When it is
// missing or no array, the chooser is left without filters and shows every file.
void add_filters(GtkFileChooser* chooser, Json const& args)
{
    auto const* filters = args.get("filters");
    if (!filters || !filters->is_array())
        return;
    for (auto const& item : filters->as_array()) {
        auto name = json_text(item, "name").value_or("");
        auto const* extensions = item.get("extensions");
        // Tested before the filter object is made, so a malformed entry is skipped without leaving
        // an object that nobody owns.
        if (!extensions || !extensions->is_array())
            continue;
        auto* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, name.c_str());
        for (auto const& extension : extensions->as_array()) {
            if (!extension.is_string())
                continue;
            // "png" becomes the pattern "*.png" and "tar.gz" becomes "*.tar.gz"; a lone "*" is
            // kept, since "*.*" would miss names without a dot.
            auto pattern = extension.as_string() == "*" ? std::string("*") : "*." + extension.as_string();
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// An existing folder is simply opened. For any other path, "/home/u/a.txt" opens "/home/u", then a
// save dialog proposes the name "a.txt" while an open dialog selects the file if it exists. A
// relative "a.txt" sets no folder, so saving still gets its proposed name.
void apply_default_path(GtkFileChooser* chooser, Json const& args, bool saving)
{
    auto path = json_text(args, "defaultPath");
    if (!path || path->empty())
        return;
    std::filesystem::path target(*path);
    std::error_code error;
    // The overload with an error code is used so that a path which cannot be examined counts as no
    // folder instead of throwing through GTK's callbacks.
    if (std::filesystem::is_directory(target, error)) {
        gtk_file_chooser_set_current_folder(chooser, target.c_str());
        return;
    }
    if (target.has_parent_path() && target.is_absolute())
        gtk_file_chooser_set_current_folder(chooser, target.parent_path().c_str());
    if (saving)
        gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
    else if (std::filesystem::exists(target, error))
        gtk_file_chooser_set_filename(chooser, target.c_str());
}

// Takes ownership of a string allocated by GLib and frees it after copying; null becomes an empty
// string.
std::string take_text(gchar* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Ends the dialog started by run_file_dialog. Accepting gives one path as a string, or an array of
// paths when several may be chosen; any other response leaves the answer a default Json value.
void on_file_response(GtkNativeDialog* native, gint response, gpointer data)
{
    auto* state = static_cast<FileDialog*>(data);
    Json answer;
    if (response == GTK_RESPONSE_ACCEPT) {
        auto* chooser = GTK_FILE_CHOOSER(native);
        if (state->multiple) {
            answer = Json::array();
            GSList* files = gtk_file_chooser_get_filenames(chooser);
            for (GSList* item = files; item; item = item->next)
                answer.push(Json(take_text(static_cast<gchar*>(item->data))));
            // Frees the list cells alone, because take_text has already freed each name.
            g_slist_free(files);
        } else {
            answer = Json(take_text(gtk_file_chooser_get_filename(chooser)));
        }
    }
    // The callback is moved out first since the state that holds it is deleted here. It runs last,
    // when the dialog has been released, so it may open another dialog without meeting this one.
    auto done = std::move(state->done);
    g_object_unref(state->dialog);
    delete state;
    done(std::move(answer));
}

// Shows the dialog and returns at once; the answer reaches `done` later, through the "response"
// signal. Without a parent the dialog stands alone.
void run_file_dialog(GtkWindowEntry* parent, GtkFileChooserAction action, Json const& args, bool multiple, FrameworkDone done)
{
    bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    auto title = json_text(args, "title").value_or(saving ? "Save File" : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "Open Folder" : "Open File");
    auto* dialog = gtk_file_chooser_native_new(title.c_str(), parent ? parent->window : nullptr, action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (saving)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, args);
    apply_default_path(chooser, args, saving);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* state = new FileDialog { dialog, multiple, std::move(done) };
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// `name` is what the caller gets back, `label` is what the user sees. The position in the vector
// also serves as the GTK response id, so the order must not change between adding the buttons and
// reading the response.
struct MessageButton {
    char const* name;
    std::string label;
};

// An unknown `buttons` value falls back to a single Ok button. The underscore in the default
// labels marks the key that presses the button together with Alt.
std::vector<MessageButton> message_buttons(Json const& args)
{
    auto kind = json_text(args, "buttons").value_or("Ok");
    auto label = [&](char const* key, char const* fallback) { return json_text(args, key).value_or(fallback); };
    if (kind == "OkCancel")
        return { { "Ok", label("okLabel", "_OK") }, { "Cancel", label("cancelLabel", "_Cancel") } };
    if (kind == "YesNo")
        return { { "Yes", label("yesLabel", "_Yes") }, { "No", label("noLabel", "_No") } };
    if (kind == "YesNoCancel")
        return { { "Yes", label("yesLabel", "_Yes") }, { "No", label("noLabel", "_No") }, { "Cancel", label("cancelLabel", "_Cancel") } };
    return { { "Ok", label("okLabel", "_OK") } };
}

// What closing the box without a button means.
char const* dismissed_answer(std::vector<MessageButton> const& buttons)
{
    // Cancel is looked for before No, so "YesNoCancel" gives "Cancel", "YesNo" gives "No" and a
    // box with Ok alone gives "Ok".
    for (auto const& button : buttons)
        if (std::string_view(button.name) == "Cancel")
            return "Cancel";
    for (auto const& button : buttons)
        if (std::string_view(button.name) == "No")
            return "No";
    return "Ok";
}

// Keeps the buttons next to the callback so that on_message_response can turn a response id back
// into a name; that handler deletes it.
struct MessageBox {
    std::vector<MessageButton> buttons;
    FrameworkDone done;
};

// GTK's own responses, such as the one for closing the box, are negative. They fail the range test
// and keep the dismissed answer, while 0 and up index the buttons.
void on_message_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* state = static_cast<MessageBox*>(data);
    std::string answer = dismissed_answer(state->buttons);
    if (response >= 0 && static_cast<size_t>(response) < state->buttons.size())
        answer = state->buttons[static_cast<size_t>(response)].name;
    // As with the file dialogs, the callback outlives the state and runs after the box is gone.
    auto done = std::move(state->done);
    delete state;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(Json(answer));
}

}

// A scripted answer is handed on just as the provider gives it. `directory` matters to the native
// dialog alone, where it selects folders instead of files.
void GtkApp::Impl::open_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done)
{
    bool multiple = json_flag(args, "multiple").value_or(false);
    if (dialogs.enabled())
        return done(dialogs.answer("open", args));
    bool directory = json_flag(args, "directory").value_or(false);
    run_file_dialog(parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, args, multiple, std::move(done));
}

// A scripted answer that is not a string becomes a default Json value, the same as a cancelled
// native dialog.
void GtkApp::Impl::save_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done)
{
    if (dialogs.enabled()) {
        auto answer = dialogs.answer("save", args);
        return done(answer.is_string() ? answer : Json());
    }
    run_file_dialog(parent, GTK_FILE_CHOOSER_ACTION_SAVE, args, false, std::move(done));
}

// The buttons are worked out before the scripted branch, which needs them to answer as a dismissed
// box would when the script gives no string.
void GtkApp::Impl::message_dialog(GtkWindowEntry* parent, Json const& args, FrameworkDone done)
{
    auto buttons = message_buttons(args);
    if (dialogs.enabled()) {
        auto answer = dialogs.answer("message", args);
        return done(answer.is_string() ? answer : Json(dismissed_answer(buttons)));
    }
    auto kind = json_text(args, "kind").value_or("info");
    // Any kind other than "warning" and "error" is shown as information.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    auto message = json_text(args, "message").value_or("");
    auto title = json_text(args, "title").value_or(APP_NAME);
    auto* dialog = gtk_message_dialog_new(parent ? parent->window : nullptr, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
        GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // The index becomes the response id that on_message_response looks up.
    for (size_t i = 0; i < buttons.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].label.c_str(), static_cast<gint>(i));
    // Response 0 is the first button, Ok or Yes, which the Enter key then presses.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    // The buttons move into the state only now, after the loop above has read their labels.
    auto* state = new MessageBox { std::move(buttons), std::move(done) };
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
    gtk_widget_show(dialog);
}

}
