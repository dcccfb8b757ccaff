// The page's alert, confirm, prompt and leave-page boxes, titled with the
// application's name instead of WebKit's "JavaScript - <address>".
#include "GtkAppInternal.h"

namespace pavix::host {

namespace {

// One box on screen; the page waits for it until it is closed.
struct ScriptBox {
    WebKitScriptDialog* request;
    GtkWidget* entry { nullptr };
};

void on_script_box_response(GtkDialog* box, gint response, gpointer data)
{
    auto* state = static_cast<ScriptBox*>(data);
    bool accepted = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(state->request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(state->request, accepted);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // Left unset, the prompt answers null, as a cancelled one does.
        if (accepted)
            webkit_script_dialog_prompt_set_text(state->request, gtk_entry_get_text(GTK_ENTRY(state->entry)));
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    gtk_widget_destroy(GTK_WIDGET(box));
}

// Also when the window goes with the box still open: the page gets its
// answer (a cancel) either way.
void on_script_box_destroy(GtkWidget*, gpointer data)
{
    auto* state = static_cast<ScriptBox*>(data);
    webkit_script_dialog_close(state->request);
    webkit_script_dialog_unref(state->request);
    delete state;
}

}

gboolean GtkApp::Impl::script_dialog(GtkWindowEntry& window, WebKitScriptDialog* request)
{
    // Under automation WebKit's own box stays: it is the one WebKitWebDriver
    // sees and answers.
    if (webkit_web_view_is_controlled_by_automation(window.view))
        return FALSE;

    auto type = webkit_script_dialog_get_dialog_type(request);
    bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
    auto* box = gtk_message_dialog_new(window.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(request));
    gtk_window_set_title(GTK_WINDOW(box), APP_NAME);
    auto* dialog = GTK_DIALOG(box);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        gtk_dialog_add_button(dialog, "_Stay on Page", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(dialog, "_Leave Page", GTK_RESPONSE_OK);
    } else {
        if (question)
            gtk_dialog_add_button(dialog, "_Cancel", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
    }
    gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);

    auto* state = new ScriptBox { webkit_script_dialog_ref(request) };
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        state->entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(state->entry), webkit_script_dialog_prompt_get_default_text(request));
        gtk_entry_set_activates_default(GTK_ENTRY(state->entry), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), state->entry);
        gtk_widget_show(state->entry);
    }
    g_signal_connect(box, "response", G_CALLBACK(on_script_box_response), state);
    g_signal_connect(box, "destroy", G_CALLBACK(on_script_box_destroy), state);
    gtk_widget_show(box);
    return TRUE;
}

}
