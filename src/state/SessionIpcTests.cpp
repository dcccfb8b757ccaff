// The tab session store, its restore and migration, and view-state saves,
// through pavix-ipc.
#include "SessionStore.h"
#include "StateTestSupport.h"


using namespace pavix;
using namespace pavix::state_testing;

namespace {

// Builds a tab as the page sends it, with a null path and an empty savedText. With the text
// "alpha" the two texts differ, so both are stored: {"text":"alpha","savedText":""}. Tests that
// need another saved text or a path set the key again, which replaces the value given here.
Json tab(std::string const& id, std::string const& text, std::string const& title = "t")
{
    Json out = Json::object();
    out.set("id", id);
    out.set("path", Json());
    out.set("title", title);
    out.set("text", text);
    out.set("savedText", "");
    return out;
}

Json texts(std::vector<std::string> const& items)
{
    // Starts from an array, so an empty vector gives [] and not null.
    Json list = Json::array();
    for (auto const& item : items)
        list.push(Json(item));
    return list;
}

// Turns an absent value into a JSON null under its key, which is how the page says that no tab or
// no path is active.
Json optional_text(std::optional<std::string> const& text)
{
    return text ? Json(*text) : Json();
}

// Arguments of a full session save. The order of the keys matters to one test:
// ArgumentsThatDoNotDecodeStoreNothing reaches the tabs by position, as member 2 after paths and
// activePath, so a key put in front of them would break it.
Json session(std::vector<Json> tabs, std::vector<std::string> order, std::optional<std::string> active = {},
    std::vector<std::string> paths = {}, std::optional<std::string> active_path = {})
{
    Json args = Json::object();
    args.set("paths", texts(paths));
    args.set("activePath", optional_text(active_path));
    args.set("tabs", Json(Json::Array(tabs.begin(), tabs.end())));
    args.set("tabOrder", texts(order));
    args.set("activeTabId", optional_text(active));
    return args;
}

// Arguments of a view-state save. They hold no paths and no tab order, as such a save leaves the
// open paths and the order of the entries as stored.
Json view(std::vector<Json> tabs, std::optional<std::string> active = {}, std::optional<std::string> active_path = {})
{
    Json args = Json::object();
    args.set("tabs", Json(Json::Array(tabs.begin(), tabs.end())));
    args.set("activePath", optional_text(active_path));
    args.set("activeTabId", optional_text(active));
    return args;
}

// For files that are expected to hold valid JSON: the parsed value is taken without looking at an
// error first.
Json read_json(fs::path const& path)
{
    return json_parse(read_bytes(path), { 0 }).release_value();
}

// "id:contentFile" of each manifest entry.
std::vector<std::string> manifest_entries(StateHome const& home)
{
    // The entries come in manifest order, so comparing this list checks the tab order as well as
    // the names.
    std::vector<std::string> entries;
    Json manifest = read_json(home.manifest());
    for (auto const& entry : manifest.get("tabs")->as_array())
        entries.push_back(entry.get("id")->as_string() + ":" + entry.get("contentFile")->as_string());
    return entries;
}

// Looks the name up on disk at the time of the call. A save with new text gives the tab another
// file, so a test that needs the earlier name must keep it before saving. An id without an entry
// gives an empty string.
std::string content_of(StateHome const& home, std::string const& id)
{
    Json manifest = read_json(home.manifest());
    for (auto const& entry : manifest.get("tabs")->as_array())
        if (entry.get("id")->as_string() == id)
            return entry.get("contentFile")->as_string();
    return {};
}

// "id=text" of each restored tab.
std::vector<std::string> restored(IpcClient& client)
{
    // Asks the program for a new restore at each call, so the result reflects what is on disk now,
    // including files a test has just overwritten.
    std::vector<std::string> tabs;
    Json state = ok(client, "saved_app_state");
    for (auto const& item : state.get("sessionTabs")->as_array())
        tabs.push_back(item.get("id")->as_string() + "=" + item.get("text")->as_string());
    return tabs;
}

// The written text of one entry of a manifest's text.
std::string read_json_text_entry(std::string const& manifest, size_t index)
{
    // Parses and dumps the entry again, so it can be compared with the dump of an entry from a
    // later manifest without minding how the file was written.
    return json_parse(manifest).release_value().get("tabs")->as_array()[index].dump();
}

// Matches by prefix because the rest of a folder's name differs from one folder to the next; two
// of them can stand side by side.
std::vector<std::string> aside_folders(StateHome const& home)
{
    return entry_names_where(home.tabs(), [](auto const& name) { return name.starts_with("unreadable-session-"); });
}

// Goes by the name alone, so a folder called kept-folder.json is listed too, while files inside
// subfolders are not.
std::vector<std::string> json_names(fs::path const& folder)
{
    return entry_names_where(folder, [](auto const& name) { return name.ends_with(".json"); });
}

}

// A save merges with what is stored. A tab that is sent replaces its entry, a tab that is just
// named in the order keeps its entry and file, and a tab absent from the order is dropped. The
// three saves below show these cases in turn.
TEST(SessionIpc, SavesMergeOrderAndCleanUp)
{
    StateHome home;
    auto client = home.client();

    ok(client, "save_open_file_session", session({ tab("A", "alpha"), tab("B", "beta") }, { "A", "B" }, "B"));
    std::string a = content_of(home, "A");
    std::string b = content_of(home, "B");
    EXPECT_EQ(manifest_entries(home), (std::vector<std::string> { "A:" + a, "B:" + b }));
    // The names are hashes, so which tab's file sorts first is not known beforehand. The min and
    // max put the expected names into the sorted order of the listing.
    EXPECT_EQ(json_names(home.tabs()), (std::vector<std::string> { std::min(a, b), std::max(a, b) }));
    EXPECT_EQ(read_bytes(home.tabs() / a), "{\"text\":\"alpha\",\"savedText\":\"\"}\n");
    // The file holds unsaved text, so its owner alone may read and write it.
    EXPECT_EQ(mode_of(home.tabs() / a), 0600u);
    EXPECT_EQ(read_json(home.manifest()).get("activeTabId")->dump(), "\"B\"");

    // Only B is given, with new text and a new order: A keeps its entry and
    // file, B's old file goes.
    fs::create_directories(home.tabs() / "kept-folder.json");
    write_bytes(home.tabs() / "notes.txt", "kept");
    // Of the three things put into the folder, this is the one the clean-up takes: a .json file
    // that no entry names. The folder with that ending and the .txt file must survive the save.
    write_bytes(home.tabs() / "stray.json", "{}");
    // The id ghost is in the order but is neither sent nor stored, so it gets no entry, and as the
    // active tab it becomes null.
    ok(client, "save_open_file_session", session({ tab("B", "beta 2") }, { "B", "ghost", "A" }, "ghost"));
    std::string b2 = content_of(home, "B");
    EXPECT_NE(b2, b);
    EXPECT_EQ(manifest_entries(home), (std::vector<std::string> { "B:" + b2, "A:" + a }));
    // The folder comes last because "k" sorts after the hexadecimal digits 0 to 9 and a to f that
    // the other names are made of.
    EXPECT_EQ(json_names(home.tabs()), (std::vector<std::string> { std::min(a, b2), std::max(a, b2), "kept-folder.json" }));
    EXPECT_EQ(read_bytes(home.tabs() / "notes.txt"), "kept");
    EXPECT_TRUE(read_json(home.manifest()).get("activeTabId")->is_null());
    EXPECT_EQ(restored(client), (std::vector<std::string> { "B=beta 2", "A=alpha" }));

    // An order without B drops its entry and its file.
    ok(client, "save_open_file_session", session({}, { "A" }, "A"));
    EXPECT_EQ(manifest_entries(home), (std::vector<std::string> { "A:" + a }));
    EXPECT_FALSE(fs::exists(home.tabs() / b2));
    EXPECT_EQ(read_json(home.manifest()).get("activeTabId")->dump(), "\"A\"");
}

// When the saved text equals the text, the content file holds the text once with a marker, and the
// restore answers the marker too. S is sent with the marker, B with two equal texts and D with two
// different ones.
TEST(SessionIpc, ASavedTextEqualToTheTextIsStoredAndAnsweredOnce)
{
    StateHome home;
    auto client = home.client();
    Json same = Json::object();
    same.set("id", "S");
    same.set("text", "the file's text");
    // The marker stands in for savedText, which is not sent. The path and title are left out as
    // well, and the tab still decodes.
    same.set("savedTextIsText", true);
    // A page that sends both texts equal gets the same stored form.
    Json both = tab("B", "both");
    both.set("savedText", "both");
    ok(client, "save_open_file_session", session({ same, both, tab("D", "edited") }, { "S", "B", "D" }));
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "S")), "{\"text\":\"the file's text\",\"savedTextIsText\":true}\n");
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "B")), "{\"text\":\"both\",\"savedTextIsText\":true}\n");
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "D")), "{\"text\":\"edited\",\"savedText\":\"\"}\n");

    auto tabs = ok(client, "saved_app_state").get("sessionTabs")->as_array();
    ASSERT_EQ(tabs.size(), 3u);
    for (size_t i : { 0u, 1u }) {
        // A null pointer means the key is absent from the reply. A key holding JSON null would
        // give a value on which is_null is true.
        EXPECT_EQ(tabs[i].get("savedText"), nullptr);
        EXPECT_EQ(tabs[i].get("savedTextIsText")->dump(), "true");
    }
    EXPECT_EQ(tabs[0].get("text")->as_string(), "the file's text");
    // An empty saved text is a real value and must come back as one; without it the page could not
    // tell that D has been edited.
    EXPECT_EQ(tabs[2].get("savedText")->as_string(), "");
    EXPECT_EQ(tabs[2].get("savedTextIsText"), nullptr);

    // A content file of the older form, with both texts, still restores them.
    write_bytes(home.tabs() / content_of(home, "D"), "{\"text\":\"old\",\"savedText\":\"old saved\"}\n");
    // Overwritten under its old name, the file no longer matches the hash it is named by, and the
    // restore reads it all the same. Its equal texts are answered as they stand, not turned into
    // the marker.
    write_bytes(home.tabs() / content_of(home, "B"), "{\"text\":\"equal\",\"savedText\":\"equal\"}\n");
    tabs = ok(client, "saved_app_state").get("sessionTabs")->as_array();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[1].get("text")->as_string(), "equal");
    EXPECT_EQ(tabs[1].get("savedText")->as_string(), "equal");
    EXPECT_EQ(tabs[2].get("text")->as_string(), "old");
    EXPECT_EQ(tabs[2].get("savedText")->as_string(), "old saved");
}

// With savedTextKept the page sends the new text alone, and the store takes the saved text from
// the content file the tab has so far. That file must therefore be read before it is replaced and
// cleaned up.
TEST(SessionIpc, ASavedTextKeptIsTheOneStoredForTheTab)
{
    StateHome home;
    auto client = home.client();
    Json first = tab("D", "one");
    first.set("savedText", "base");
    Json clean = tab("C", "clean");
    // Stored with the marker, C has no saved text of its own. When it is edited later, the store
    // has to derive one from the stored text, "clean".
    clean.set("savedTextIsText", true);
    ok(client, "save_open_file_session", session({ first, clean }, { "D", "C" }));

    auto kept = [](std::string const& id, std::string const& text) {
        Json out = Json::object();
        out.set("id", id);
        out.set("text", text);
        out.set("savedTextKept", true);
        return out;
    };
    // D goes from one/base to two/base. C goes from "clean" with the marker to the new text with
    // "clean" written out as its saved text, since the two now differ.
    ok(client, "save_open_file_session", session({ kept("D", "two"), kept("C", "clean, edited") }, { "D", "C" }));
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "D")), "{\"text\":\"two\",\"savedText\":\"base\"}\n");
    // Stored as the text itself, the saved text is that stored text.
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "C")), "{\"text\":\"clean, edited\",\"savedText\":\"clean\"}\n");

    // A tab the store holds no text for cannot keep one: the save fails and the store stays.
    std::string manifest = read_bytes(home.manifest());
    auto reply = client.call("save_open_file_session", session({ kept("N", "new") }, { "D", "C", "N" }));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error(), "The stored saved text of tab N cannot be read.");
    EXPECT_EQ(read_bytes(home.manifest()), manifest);
}

// A tab whose text is that of its file on disk is stored as a bare marker. The restore answers an
// empty text along with the path and the fingerprint, by which the file's text can be found again.
TEST(SessionIpc, ATabWhoseTextIsItsFilesIsStoredWithoutIt)
{
    StateHome home;
    auto client = home.client();
    auto on_disk = [](std::string const& id, Json path, Json fingerprint) {
        Json out = Json::object();
        out.set("id", id);
        out.set("path", std::move(path));
        out.set("textOnDisk", true);
        out.set("diskFingerprint", std::move(fingerprint));
        return out;
    };
    Json fingerprint = Json::object();
    fingerprint.set("length", 12);
    fingerprint.set("modifiedMs", 1700000000123);
    ok(client, "save_open_file_session", session({ on_disk("F", Json("/w/big.log"), fingerprint), tab("D", "edited") }, { "F", "D" }));
    // The path and the fingerprint stay in the manifest entry and not in this file. Two such tabs
    // would have the same content here, but still get separate files because the id is part of
    // what the name is hashed from.
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "F")), "{\"textOnDisk\":true}\n");

    auto tabs = ok(client, "saved_app_state").get("sessionTabs")->as_array();
    ASSERT_EQ(tabs.size(), 2u);
    // Comparing the whole dump pins the key order and the values for fields that were not sent:
    // empty strings, false, 0.0 for the scroll positions and 0 for the selection. It also shows
    // savedTextIsText being answered, though the page sent just textOnDisk.
    EXPECT_EQ(tabs[0].dump(),
        R"({"id":"F","path":"/w/big.log","title":"","text":"","savedTextIsText":true,"textOnDisk":true,"lineEnding":"","savedLineEnding":"",)"
        R"("encoding":"","savedEncoding":"","lightweightMode":false,"scrollTop":0.0,"scrollLeft":0.0,"selectionStart":0,"selectionEnd":0,)"
        R"("diskFingerprint":{"length":12,"modifiedMs":1700000000123}})");
    EXPECT_EQ(tabs[1].get("textOnDisk"), nullptr);

    // Edited, the tab sends its texts again; the store holds no saved text
    // to keep for it, so a save that asks for one fails and changes nothing.
    std::string manifest = read_bytes(home.manifest());
    Json kept = Json::object();
    kept.set("id", "F");
    kept.set("text", "edited big");
    kept.set("savedTextKept", true);
    // F does have a content file, but it holds a marker and no text, so there is nothing to keep.
    // The refusal is the same as for a tab that was never stored.
    auto reply = client.call("save_open_file_session", session({ kept }, { "F", "D" }));
    EXPECT_EQ(reply.error(), "The stored saved text of tab F cannot be read.");
    EXPECT_EQ(read_bytes(home.manifest()), manifest);

    // Without a path or a fingerprint the file's text could not be found again.
    for (auto const& [bad, what] : { std::pair { on_disk("N", Json(), fingerprint), "no path" }, std::pair { on_disk("N", Json("/w/n.txt"), Json()), "no fingerprint" } }) {
        // Each of the two tabs lacks one thing and has the other, so this shows that either one
        // alone is not enough.
        reply = client.call("save_open_file_session", session({ bad }, { "F", "D", "N" }));
        EXPECT_EQ(reply.error(), "Tab N is stored without its text, so it needs its file's path and fingerprint.") << what;
        EXPECT_EQ(read_bytes(home.manifest()), manifest) << what;
    }
}

// The counterpart for an edited tab: its text is stored in full, while the saved text is left to
// the file on disk. This spares the store a second copy of a large file.
TEST(SessionIpc, ATabWhoseSavedTextIsItsFilesIsStoredWithItsTextAlone)
{
    StateHome home;
    auto client = home.client();
    Json fingerprint = Json::object();
    fingerprint.set("length", 12);
    fingerprint.set("modifiedMs", 1700000000123);
    auto saved_on_disk = [&](std::string const& id, Json path, Json print, std::string const& text) {
        Json out = Json::object();
        out.set("id", id);
        out.set("path", std::move(path));
        out.set("text", text);
        out.set("savedTextOnDisk", true);
        out.set("diskFingerprint", std::move(print));
        return out;
    };
    ok(client, "save_open_file_session", session({ saved_on_disk("F", Json("/w/big.log"), fingerprint, "edited \"big\"") }, { "F" }));
    // The quotes in the text are escaped in the stored JSON, so the bytes show \" where the tab
    // has a plain quote.
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "F")), "{\"text\":\"edited \\\"big\\\"\",\"savedTextOnDisk\":true}\n");

    auto tabs = ok(client, "saved_app_state").get("sessionTabs")->as_array();
    ASSERT_EQ(tabs.size(), 1u);
    // Neither savedText nor savedTextIsText is answered here. The text is an edited one, so the
    // marker must not claim that it equals the saved text.
    EXPECT_EQ(tabs[0].dump(),
        R"({"id":"F","path":"/w/big.log","title":"","text":"edited \"big\"","savedTextOnDisk":true,"lineEnding":"","savedLineEnding":"",)"
        R"("encoding":"","savedEncoding":"","lightweightMode":false,"scrollTop":0.0,"scrollLeft":0.0,"selectionStart":0,"selectionEnd":0,)"
        R"("diskFingerprint":{"length":12,"modifiedMs":1700000000123}})");

    // The store holds no saved text to keep for the tab.
    std::string manifest = read_bytes(home.manifest());
    Json kept = Json::object();
    kept.set("id", "F");
    kept.set("text", "edited again");
    kept.set("savedTextKept", true);
    // The tab's own text is in the store, but it is not the saved text and must not be passed off
    // as it. The save is refused instead.
    auto reply = client.call("save_open_file_session", session({ kept }, { "F" }));
    EXPECT_EQ(reply.error(), "The stored saved text of tab F cannot be read.");
    EXPECT_EQ(read_bytes(home.manifest()), manifest);

    // Without a path or a fingerprint the file's text could not be found again.
    for (auto const& [bad, what] : { std::pair { saved_on_disk("N", Json(), fingerprint, "x"), "no path" },
             std::pair { saved_on_disk("N", Json("/w/n.txt"), Json(), "x"), "no fingerprint" } }) {
        reply = client.call("save_open_file_session", session({ bad }, { "F", "N" }));
        EXPECT_EQ(reply.error(), "Tab N is stored without its saved text, so it needs its file's path and fingerprint.") << what;
        EXPECT_EQ(read_bytes(home.manifest()), manifest) << what;
    }

    // A later save with the saved text itself replaces the marker.
    Json plain = tab("F", "edited again");
    plain.set("path", "/w/big.log");
    plain.set("savedText", "the file");
    ok(client, "save_open_file_session", session({ plain }, { "F" }));
    tabs = ok(client, "saved_app_state").get("sessionTabs")->as_array();
    EXPECT_EQ(tabs[0].get("savedText")->as_string(), "the file");
    EXPECT_EQ(tabs[0].get("savedTextOnDisk"), nullptr);
}

// Arguments of one piece of a long text. The start is a byte offset into the staged text, counted
// in UTF-8 and not in characters, and first marks the piece that begins the staging.
Json piece(std::string const& id, bool first, uint64_t start, std::string const& text)
{
    Json args = Json::object();
    args.set("tabId", id);
    args.set("first", first);
    args.set("start", start);
    args.set("text", text);
    return args;
}

// A long text arrives in pieces that are staged beside the session. Nothing staged counts until a
// save names the tab with textStaged and the exact byte length; then the text moves into the store
// and the staging file goes.
TEST(SessionIpc, ATextSentInPiecesIsStoredOnlyWhenTheSaveNamesItWhole)
{
    StateHome home;
    auto client = home.client();
    ok(client, "save_open_file_session", session({ tab("A", "first version") }, { "A" }));
    std::string manifest = read_bytes(home.manifest());
    std::string first_content = content_of(home, "A");

    // Each piece answers the staged length in bytes; the stored session is untouched.
    EXPECT_EQ(ok(client, "save_session_text_piece", piece("A", true, 0, "h\u00e9llo ")).dump(), R"({"bytes":7})");
    // The start is the length answered for the piece before. The first piece has 7 bytes, as the
    // accented letter takes two. This one has 11: seven up to and including the space and four for
    // the emoji, which makes 18.
    EXPECT_EQ(ok(client, "save_session_text_piece", piece("A", false, 7, "w\u00f6rld \U0001F600")).dump(), R"({"bytes":18})");
    EXPECT_EQ(read_bytes(home.manifest()), manifest);
    EXPECT_EQ(restored(client), (std::vector<std::string> { "A=first version" }));
    // A new client, as after a kill between two pieces: the last complete session.
    {
        auto after_kill = home.client();
        EXPECT_EQ(restored(after_kill), (std::vector<std::string> { "A=first version" }));
    }

    // Builds tab A as a save names it after staging. The length is what the page believes it has
    // sent; own_text adds the text that must not go along with it; saved_is_text picks the marker
    // over an empty saved text.
    auto staged = [&](uint64_t length, std::optional<std::string> own_text = {}, bool saved_is_text = false) {
        Json out = Json::object();
        out.set("id", "A");
        out.set("path", Json());
        out.set("title", "t");
        if (own_text)
            out.set("text", *own_text);
        out.set("textStaged", length);
        if (saved_is_text)
            out.set("savedTextIsText", true);
        else
            out.set("savedText", "");
        return out;
    };
    // The staged text has 18 bytes, so 17 is one too few and 19 one too many, and both are
    // refused. The third case has the right length but also a text of its own. A refusal must
    // leave the staged text in place, since the save with 18 below still finds it.
    for (auto const& [args, error] : {
             std::pair { session({ staged(17) }, { "A" }), "The session text of tab A did not arrive whole." },
             std::pair { session({ staged(19) }, { "A" }), "The session text of tab A did not arrive whole." },
             std::pair { session({ staged(18, "its own") }, { "A" }), "Tab A is sent with a staged text and a text of its own." },
         }) {
        EXPECT_EQ(client.call("save_open_file_session", args).error(), error);
        EXPECT_EQ(read_bytes(home.manifest()), manifest);
        // The stored manifest still names the earlier content file, so a refused save must not
        // clean it up.
        EXPECT_TRUE(fs::exists(home.tabs() / first_content));
    }

    // The whole staged text is stored as a text sent at once would be, and the staging file goes.
    ok(client, "save_open_file_session", session({ staged(18) }, { "A" }));
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "A")), "{\"text\":\"h\u00e9llo w\u00f6rld \U0001F600\",\"savedText\":\"\"}\n");
    // The name is made from the id and the record without the newline that ends the file. Hashing
    // the newline too would give other names for the same texts.
    EXPECT_EQ(content_of(home, "A"), content_file_name("A", "{\"text\":\"h\u00e9llo w\u00f6rld \U0001F600\",\"savedText\":\"\"}"));
    EXPECT_EQ(restored(client), (std::vector<std::string> { "A=h\u00e9llo w\u00f6rld \U0001F600" }));
    // The folder itself stays and is just emptied.
    EXPECT_TRUE(entry_names(home.session() / "staged").empty());
    EXPECT_FALSE(fs::exists(home.tabs() / first_content));

    // A staged text that is also the saved text is stored once, as such a text sent at once is.
    ok(client, "save_session_text_piece", piece("A", true, 0, "clean"));
    // The word "clean" has 5 bytes, and the length must match here just as it does without the
    // marker.
    ok(client, "save_open_file_session", session({ staged(5, {}, true) }, { "A" }));
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "A")), "{\"text\":\"clean\",\"savedTextIsText\":true}\n");

    // Taken once: the same save again finds nothing staged.
    EXPECT_EQ(client.call("save_open_file_session", session({ staged(18) }, { "A" })).error(), "The session text of tab A did not arrive whole.");
    // A piece with no beginning, an unnamed tab, and pieces a save cut short, which the next save clears.
    EXPECT_EQ(client.call("save_session_text_piece", piece("B", false, 0, "x")).error(), "The session text of tab B was not begun.");
    EXPECT_EQ(client.call("save_session_text_piece", piece("", true, 0, "x")).error(), "Tab id is required.");
    ok(client, "save_session_text_piece", piece("C", true, 0, "left over"));
    // The one entry is C's. The two refused pieces before it left no staging file behind.
    EXPECT_EQ(entry_names(home.session() / "staged").size(), 1u);
    ok(client, "save_open_file_session", session({ tab("A", "plain") }, { "A" }));
    EXPECT_TRUE(entry_names(home.session() / "staged").empty());
}

// The start offset guards the order of the pieces: a piece is taken when it begins exactly where
// the staged text ends, here at byte 3 after "abc". This way a lost or repeated piece cannot
// garble the text unnoticed.
TEST(SessionIpc, APieceIsTakenOnlyWhereTheStagedTextEnds)
{
    StateHome home;
    auto client = home.client();
    ok(client, "save_open_file_session", session({ tab("A", "first version") }, { "A" }));
    EXPECT_EQ(ok(client, "save_session_text_piece", piece("A", true, 0, "abc")).dump(), R"({"bytes":3})");
    // Pieces out of order, sent twice or after a lost one, and a first piece that does not start at 0, change nothing.
    for (auto const& [args, error] : {
             // Start 0 repeats the first piece, 2 overlaps the last staged byte and 6 leaves a gap
             // of three bytes. The fourth piece has a start that would fit, but it claims to be
             // the first and so must start at 0.
             std::pair { piece("A", false, 0, "abc"), "A piece of the session text of tab A starts at byte 0, but the staged text ends at byte 3." },
             std::pair { piece("A", false, 2, "c!"), "A piece of the session text of tab A starts at byte 2, but the staged text ends at byte 3." },
             std::pair { piece("A", false, 6, "ghi"), "A piece of the session text of tab A starts at byte 6, but the staged text ends at byte 3." },
             std::pair { piece("A", true, 3, "def"), "The first piece of the session text of tab A must start at byte 0." },
         }) {
        EXPECT_EQ(client.call("save_session_text_piece", args).error(), error);
    }
    // Taken at byte 3 and answered with 6, this shows that none of the four refusals moved the end
    // of the staged text or discarded it.
    EXPECT_EQ(ok(client, "save_session_text_piece", piece("A", false, 3, "def")).dump(), R"({"bytes":6})");
    Json staged = Json::object();
    staged.set("id", "A");
    staged.set("path", Json());
    staged.set("title", "t");
    staged.set("textStaged", 6);
    staged.set("savedText", "");
    ok(client, "save_open_file_session", session({ staged }, { "A" }));
    EXPECT_EQ(restored(client), (std::vector<std::string> { "A=abcdef" }));
    // A piece without its start is refused by the decoder, naming it.
    Json unnamed = Json::object();
    unnamed.set("tabId", "A");
    unnamed.set("first", true);
    unnamed.set("text", "x");
    // The decoder words this message, so the test just looks for the name of the field in it.
    EXPECT_NE(client.call("save_session_text_piece", unnamed).error().find("start"), std::string::npos);
}

// A content file's name is a hash of the tab's id and its record. The same tab with the same texts
// therefore maps to the same file, and any change of text leads to a new file instead of
// overwriting the old one.
TEST(SessionIpc, ContentFilesAreNamedByIdAndTexts)
{
    StateHome home;
    auto client = home.client();
    Json one = tab("a", "x\ny");
    // Both tabs have the same texts and differ by id alone. Separate names keep the file of one
    // tab in place when the other is edited or closed.
    ok(client, "save_open_file_session", session({ one, tab("b", "x\ny") }, { "a", "b" }));
    // SHA-256 of "a", a zero byte and {"text":"x\ny","savedText":""}.
    EXPECT_EQ(content_of(home, "a"), "0e312d4aac95dc0e386fb5d23ee74b44e35c07ffb7dd2eddbb3ddfbad4be59bb.json");
    EXPECT_NE(content_of(home, "b"), content_of(home, "a"));
    std::string before = content_of(home, "a");
    // Saving a tab again with unchanged texts must arrive at the same name, and the clean-up after
    // it must not take that file for an old one.
    ok(client, "save_open_file_session", session({ one }, { "a", "b" }));
    EXPECT_EQ(content_of(home, "a"), before);

    // Escapes in the written text, non-ASCII as plain bytes.
    Json special = tab("s", "line\n\ttab \"q\" \\ \x01 \xc3\xa9");
    special.set("savedText", "\x7f");
    ok(client, "save_open_file_session", session({ special }, { "s" }));
    EXPECT_EQ(read_bytes(home.tabs() / content_of(home, "s")), "{\"text\":\"line\\n\\ttab \\\"q\\\" \\\\ \\u0001 \xc3\xa9\",\"savedText\":\"\x7f\"}\n");
    EXPECT_EQ(restored(client), (std::vector<std::string> { "s=line\n\ttab \"q\" \\ \x01 \xc3\xa9" }));
}

// Open paths are checked at save time. Folders, paths that do not exist and names with a NUL
// character are dropped, and an active path that fails the check is stored as null.
TEST(SessionIpc, OpenPathsKeepOnlyExistingFiles)
{
    StateHome home;
    std::string file = home.root / "a.txt";
    write_bytes(file, "a");
    fs::create_directories(home.root.path / "folder");
    auto client = home.client();
    // A path holding a NUL character names no file, not the one before it.
    std::string with_nul = file + std::string("\0.bak", 5);
    // Four paths go in and one stays. The last matters because a C call stops at the NUL and would
    // see the path of a.txt, which exists. The active path is an existing folder, but no file, so
    // it is null.
    ok(client, "save_open_file_session", session({}, {}, {}, { home.root / "folder", home.root / "missing", file, with_nul }, home.root / "folder"));
    auto manifest = read_json(home.manifest());
    EXPECT_EQ(manifest.get("openPaths")->dump(), "[" + json_quote(file) + "]");
    EXPECT_TRUE(manifest.get("activePath")->is_null());
    // Compares the raw bytes, which fixes the order of the manifest's keys and the newline at its
    // end. RestoreReadsOnlyContentFilesTheStoreNamed relies on tabs being the third key.
    EXPECT_EQ(read_bytes(home.manifest()), "{\"openPaths\":[" + json_quote(file) + "],\"activePath\":null,\"tabs\":[],\"activeTabId\":null}\n");

    // The active path is checked on its own: the open file beside it is fine, and the active path
    // still becomes null.
    ok(client, "save_open_file_session", session({}, {}, {}, { file }, with_nul));
    EXPECT_TRUE(read_json(home.manifest()).get("activePath")->is_null());
    ok(client, "save_open_file_session", session({}, {}, {}, { file }, file));
    EXPECT_EQ(read_json(home.manifest()).get("activePath")->dump(), json_quote(file));
    EXPECT_EQ(ok(client, "saved_app_state").get("activePath")->dump(), json_quote(file));
}

// The arguments are decoded in full before anything is written, so one bad tab means that the good
// tab next to it is not stored either.
TEST(SessionIpc, ArgumentsThatDoNotDecodeStoreNothing)
{
    StateHome home;
    auto client = home.client();
    Json args = session({ tab("a", "x") }, { "a" });
    // Member 2 is tabs, by the key order in session(). The bad element goes after a valid tab, so
    // a store that wrote tabs while decoding them would leave a file behind.
    args.as_object()[2].second.push(Json("not a tab"));
    auto reply = client.call("save_open_file_session", args);
    EXPECT_EQ(reply.error(), "invalid args `tabs` for command `save_open_file_session`: invalid type: string \"not a tab\", expected struct SavedTabState");
    // A selection position is a whole number, so 1.5 is refused and not rounded. Scroll positions
    // do take fractions.
    auto view_reply = client.call("save_open_file_session_view_state", json(R"({"tabs":[{"id":"a","selectionEnd":1.5}]})"));
    EXPECT_EQ(view_reply.error(),
        "invalid args `tabs` for command `save_open_file_session_view_state`: invalid type: floating point `1.5`, expected usize");
    EXPECT_FALSE(fs::exists(home.manifest()));
    EXPECT_TRUE(json_names(home.tabs()).empty());
}

// A tab whose content file is gone or does not parse is left out of the restore, and the others
// still come back in their order.
TEST(SessionIpc, RestoreLeavesOutTabsWhoseContentCannotBeRead)
{
    StateHome home;
    auto client = home.client();
    ok(client, "save_open_file_session", session({ tab("1", "one"), tab("2", "two"), tab("3", "three") }, { "1", "2", "3" }, "2"));
    fs::remove(home.tabs() / content_of(home, "2"));
    auto state = ok(client, "saved_app_state");
    EXPECT_EQ(restored(client), (std::vector<std::string> { "1=one", "3=three" }));
    // The active tab was 2, the one left out, so the reply must not name it.
    EXPECT_TRUE(state.get("activeTabId")->is_null());
    // Nothing read is written back.
    EXPECT_EQ(manifest_entries(home).size(), 3u);

    // A complete record with more after it counts as unreadable as a whole; the part that would
    // parse is not used.
    write_bytes(home.tabs() / content_of(home, "3"), "{\"text\":\"three\"} x");
    EXPECT_EQ(restored(client), (std::vector<std::string> { "1=one" }));
}

// A save normally deletes the file of a tab that is absent from its order. When the restore could
// not read that file, the page never knew of the tab, so its absence is no sign that the user
// closed it. The save moves such a file into an aside folder to keep the unsaved text.
TEST(SessionIpc, ContentFilesARestoreCannotReadGoAsideInsteadOfBeingDeleted)
{
    // Each case spoils B's content file another way; the page, which never
    // sees B, then saves its one tab with the order it knows.
    struct Case {
        char const* name;
        // Called with the content file in its usual place. The check after it, kept, gets the path
        // inside the aside folder and looks at whether the thing was moved there unchanged.
        std::function<void(fs::path const&)> spoil;
        std::function<bool(fs::path const&)> kept;
    };
    // The byte 0xff does not occur in valid UTF-8, so the text cannot be decoded, yet its bytes
    // must survive the move exactly.
    std::string damaged = "{\"text\":\"unsaved \xff B\",\"savedText\":\"\"}\n";
    std::vector<Case> cases {
        { "damaged bytes", [&](fs::path const& file) { write_bytes(file, damaged); },
            [&](fs::path const& file) { return read_bytes(file) == damaged; } },
        { "text after the record", [](fs::path const& file) { write_bytes(file, read_bytes(file) + "x"); },
            [](fs::path const& file) { return read_bytes(file) == "{\"text\":\"unsaved B\",\"savedText\":\"\"}\nx"; } },
        { "folder", [](fs::path const& file) { fs::remove(file); fs::create_directory(file); write_bytes(file / "inside", "i"); },
            [](fs::path const& file) { return read_bytes(file / "inside") == "i"; } },
        { "fifo", [](fs::path const& file) { fs::remove(file); ::mkfifo(file.c_str(), 0600); },
            [](fs::path const& file) { return fs::is_fifo(file); } },
    };
    // Permissions refuse root nothing; another user's run has this case too.
    if (::geteuid() != 0) {
        // Moving a file takes rights on the folders and not on the file, so even this one can go
        // aside. Its mode is set back to 0600 before it can be read and compared.
        cases.push_back({ "no permission", [](fs::path const& file) { ::chmod(file.c_str(), 0); },
            [](fs::path const& file) { ::chmod(file.c_str(), 0600); return read_bytes(file) == "{\"text\":\"unsaved B\",\"savedText\":\"\"}\n"; } });
    }
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        StateHome home;
        auto client = home.client();
        ok(client, "save_open_file_session", session({ tab("a", "unsaved A"), tab("b", "unsaved B") }, { "a", "b" }));
        // Noted now, because after the save below the manifest no longer has an entry for b to
        // look the name up by.
        std::string b = content_of(home, "b");
        row.spoil(home.tabs() / b);

        // The wait is bounded for the sake of the fifo: opening one for reading blocks while
        // nobody has it open for writing, so a restore that simply opened it would hang here.
        auto reply = client.wait_reply(client.send("saved_app_state"), std::chrono::seconds(3));
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.value.get("sessionTabs")->as_array().size(), 1u);
        // The restore leaves the entry and the spoiled file alone. Moving things aside is done by
        // the save that follows.
        EXPECT_EQ(manifest_entries(home).size(), 2u);
        // No tab is sent and the order names a alone, which is what a page does that was told of
        // one tab.
        ok(client, "save_open_file_session", session({}, { "a" }));

        auto aside = aside_folders(home);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(row.kept(home.tabs() / aside[0] / b));
        // The file is alone in its folder. The manifest was readable here, so no copy of it goes
        // along, unlike when the manifest itself is broken.
        EXPECT_EQ(entry_names(home.tabs() / aside[0]), std::vector<std::string> { b });
        EXPECT_EQ(restored(client), (std::vector<std::string> { "a=unsaved A" }));
    }
}

// A manifest entry is followed only if its contentFile has the form of a name the store gives.
// Other names are skipped even where a readable file exists, so an edited manifest cannot make the
// restore answer files from elsewhere.
TEST(SessionIpc, RestoreReadsOnlyContentFilesTheStoreNamed)
{
    StateHome home;
    auto client = home.client();
    ok(client, "save_open_file_session", session({ tab("good", "fine") }, { "good" }));
    std::string good = content_of(home, "good");
    std::string upper = good;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Puts the ending back into lower case, so the name differs from a proper one just in the case
    // of its hexadecimal letters.
    upper.replace(upper.size() - 5, 5, ".json");
    // Lies in the session folder, one level above the tabs. Joined to the tabs folder, both
    // "../decoy.json" and the absolute path would lead to it, as an absolute right-hand side
    // replaces the left one.
    write_bytes(home.session() / "decoy.json", "{\"text\":\"secret\"}");
    write_bytes(home.tabs() / upper, "{\"text\":\"secret\"}");
    // One hexadecimal digit too many: the characters are fine and the length is not.
    write_bytes(home.tabs() / ("a" + good), "{\"text\":\"secret\"}");

    auto manifest = read_json(home.manifest());
    Json entries = Json::array();
    // The good entry comes last to show that bad ones are skipped one by one and do not end the
    // restore.
    for (std::string name : { std::string("../decoy.json"), (home.session() / "decoy.json").string(), upper, "a" + good, good }) {
        Json entry = Json::object();
        entry.set("id", name == good ? "good" : "evil");
        entry.set("contentFile", name);
        entries.push(std::move(entry));
    }
    // Member 2 is tabs, after openPaths and activePath in the written manifest.
    manifest.as_object()[2].second = std::move(entries);
    write_bytes(home.manifest(), manifest.dump());
    EXPECT_EQ(restored(client), (std::vector<std::string> { "good=fine" }));
}

// An older state file holds the tabs with their texts itself. They are moved into the store, and
// the state file is written again without them, so the move is not repeated and cannot bring back
// tabs that were closed since.
TEST(SessionIpc, TabsOfAnOlderStateFileMoveIntoTheStoreOnce)
{
    StateHome home;
    write_bytes(home.state_file(),
        R"({"openPaths":["/gone.txt"],"activePath":"/gone.txt","sessionTabs":[{"id":"x","text":"first"},{"id":"y","text":"second","scrollTop":5}],"activeTabId":"y","windowWidth":1000,"windowHeight":700,"sidebarWidth":300})");
    auto client = home.client();
    auto state = ok(client, "saved_app_state");
    EXPECT_EQ(restored(client), (std::vector<std::string> { "x=first", "y=second" }));
    EXPECT_EQ(state.get("activeTabId")->dump(), "\"y\"");
    // Migrated paths are taken as they were, without a check.
    EXPECT_EQ(state.get("openPaths")->dump(), "[\"/gone.txt\"]");
    EXPECT_EQ(manifest_entries(home).size(), 2u);
    EXPECT_EQ(json_names(home.tabs()).size(), 2u);
    // The list of tabs is emptied, the other values stay, and the keys the older file lacked are
    // written as null.
    EXPECT_EQ(read_bytes(home.state_file()),
        with_newline(R"({"openPaths":["/gone.txt"],"activePath":"/gone.txt","sessionTabs":[],"activeTabId":"y","windowWidth":1000,"windowHeight":700,"windowX":null,"windowY":null,"windowMaximized":null,"workspacePath":null,"sidebarWidth":300})"));

    // The store's own session is what counts from now on, even when its
    // active path is null.
    ok(client, "save_open_file_session", session({}, { "y" }));
    state = ok(client, "saved_app_state");
    EXPECT_EQ(restored(client), (std::vector<std::string> { "y=second" }));
    // The state file still holds "/gone.txt" as its active path. The null in the manifest is a
    // value of its own and must not fall back to that.
    EXPECT_TRUE(state.get("activePath")->is_null());
    // The sidebar width is not part of the session and still comes from the state file.
    EXPECT_EQ(state.get("sidebarWidth")->dump(), "300");
}

// If the tabs cannot be written to the store, the state file remains their one copy. It must stay
// as it is, and the restore answers its tabs directly.
TEST(SessionIpc, FailedMigrationKeepsTheStateFileAndRepliesItsTabs)
{
    StateHome home;
    std::string big(4096, 'x');
    // Written without a newline at the end. A rewrite by the program would add one, so the byte
    // comparison below would notice even a rewrite with the same values.
    std::string original = R"({"openPaths":[],"activePath":null,"sessionTabs":[{"id":"x","text":")" + big + R"("}],"activeTabId":null,"windowWidth":900,"windowHeight":null,"windowX":null,"windowY":null,"windowMaximized":null,"workspacePath":null,"sidebarWidth":null})";
    write_bytes(home.state_file(), original);
    {
        // The program cannot write a file larger than 1000 bytes.
        auto client = [&] {
            // Lives until the lambda returns, so it covers the start of the client but not the
            // files the test writes later. The 4096 characters of the tab cannot fit into 1000
            // bytes, so its content file fails.
            FileSizeLimit limit(1000);
            return home.client();
        }();
        EXPECT_EQ(restored(client), (std::vector<std::string> { "x=" + big }));
    }
    // A manifest left behind here would count as the store's own session from then on and hide the
    // tabs in the state file.
    EXPECT_FALSE(fs::exists(home.manifest()));
    EXPECT_EQ(read_bytes(home.state_file()), original);
    // The next start tries again.
    auto client = home.client();
    EXPECT_EQ(restored(client), (std::vector<std::string> { "x=" + big }));
    EXPECT_TRUE(fs::exists(home.manifest()));
}

// A view-state save updates the scroll positions, the selection, the active tab and the active
// path. Texts, titles, order and open paths stay as stored, so the page can send it often without
// its texts.
TEST(SessionIpc, ViewStateChangesOnlyViewFields)
{
    StateHome home;
    std::string file = home.root / "open.txt";
    write_bytes(file, "x");
    auto client = home.client();

    // Without a manifest and without older tabs: an empty manifest is written.
    ok(client, "save_open_file_session_view_state", view({}, "none", file));
    // The id "none" matches no entry and becomes null. The active path exists and is kept, but it
    // is not added to the open paths.
    EXPECT_EQ(read_bytes(home.manifest()), "{\"openPaths\":[],\"activePath\":" + json_quote(file) + ",\"tabs\":[],\"activeTabId\":null}\n");

    ok(client, "save_open_file_session", session({ tab("a", "A"), tab("b", "B") }, { "a", "b" }, "a", { file }, file));
    std::string before = read_bytes(home.manifest());
    auto contents = json_names(home.tabs());
    // The unknown id ghost is ignored and does not fail the save or add an entry. The active path
    // names no existing file, so it is stored as null, although the save before had set one.
    ok(client, "save_open_file_session_view_state",
        view({ json(R"({"id":"ghost","scrollTop":9})"), json(R"({"id":"b","scrollTop":12,"scrollLeft":1.5,"selectionStart":3,"selectionEnd":4})") }, "b",
            home.root / "missing"));
    auto manifest = read_json(home.manifest());
    auto entries = manifest.get("tabs")->as_array();
    // The tab a was not sent, so its entry must be the same as before.
    EXPECT_EQ(entries[0].dump(), read_json_text_entry(before, 0));
    // Sent as the whole number 12 and written as 12.0, since scroll positions are floating-point
    // numbers while selection positions are integers.
    EXPECT_EQ(entries[1].get("scrollTop")->dump(), "12.0");
    EXPECT_EQ(entries[1].get("scrollLeft")->dump(), "1.5");
    EXPECT_EQ(entries[1].get("selectionStart")->dump(), "3");
    EXPECT_EQ(entries[1].get("selectionEnd")->dump(), "4");
    EXPECT_EQ(entries[1].get("title")->dump(), "\"t\"");
    EXPECT_EQ(manifest.get("openPaths")->dump(), "[" + json_quote(file) + "]");
    EXPECT_TRUE(manifest.get("activePath")->is_null());
    EXPECT_EQ(manifest.get("activeTabId")->dump(), "\"b\"");
    // The same names mean the same contents, so no text was written again and none was cleaned up.
    EXPECT_EQ(json_names(home.tabs()), contents);

    // With no tabs sent the entries stay, but the active id is still checked against them, and
    // ghost is not among them.
    ok(client, "save_open_file_session_view_state", view({}, "ghost"));
    EXPECT_TRUE(read_json(home.manifest()).get("activeTabId")->is_null());
}

// The move out of the older state file must come before the view change. Otherwise the save would
// find no manifest and write an empty one, and the tab x would no longer be restored.
TEST(SessionIpc, ViewStateMigratesOlderTabsFirst)
{
    StateHome home;
    write_bytes(home.state_file(), R"({"sessionTabs":[{"id":"x","text":"kept"}]})");
    auto client = home.client();
    ok(client, "save_open_file_session_view_state", view({ json(R"({"id":"x","selectionEnd":2})") }, "x"));
    EXPECT_EQ(restored(client), (std::vector<std::string> { "x=kept" }));
    auto state = ok(client, "saved_app_state");
    EXPECT_EQ(state.get("sessionTabs")->as_array()[0].get("selectionEnd")->dump(), "2");
    EXPECT_EQ(state.get("activeTabId")->dump(), "\"x\"");
}

// A manifest the system refuses to read is not the same as one that does not parse. Its content is
// unknown, so both kinds of save stop with the system's error and set nothing aside.
TEST(SessionIpc, AManifestTheSystemWillNotReadStopsTheSave)
{
    StateHome home;
    // A folder in the manifest's place makes reading fail with error 21 for any user, root
    // included, which permissions would not do.
    fs::create_directories(home.manifest());
    auto client = home.client();
    auto reply = client.call("save_open_file_session", session({ tab("a", "A") }, { "a" }));
    EXPECT_EQ(reply.error(), "Is a directory (os error 21)");
    // The manifest is read before any content file is written, so a stopped save leaves none
    // behind.
    EXPECT_TRUE(json_names(home.tabs()).empty());
    EXPECT_EQ(client.call("save_open_file_session_view_state", view({})).error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(home.manifest()));
}

// A manifest that can be read but does not parse no longer tells which content files belong to
// tabs. The save moves it and the content files into one aside folder and starts anew, as the
// clean-up would otherwise delete files that no entry names.
TEST(SessionIpc, AManifestThatDoesNotReadIsSetAsideWithItsTexts)
{
    StateHome home;
    auto client = home.client();
    ok(client, "save_open_file_session", session({ tab("a", "unsaved A"), tab("b", "unsaved B") }, { "a", "b" }));
    std::string a = content_of(home, "a");
    std::string b = content_of(home, "b");
    // The first 40 bytes end right after the key "tabs", before its colon, so no entry is left
    // from which a or b could be recovered.
    std::string broken = read_bytes(home.manifest()).substr(0, 40);
    write_bytes(home.manifest(), broken);

    // The page sends only the tab it changed; the stored texts of the others
    // go aside instead of being deleted.
    ok(client, "save_open_file_session", session({ tab("c", "new C") }, { "c", "a", "b" }));
    // The order names a and b too, but they were not sent and have no entry any more, so the new
    // session is c alone.
    EXPECT_EQ(restored(client), (std::vector<std::string> { "c=new C" }));
    auto aside = aside_folders(home);
    ASSERT_EQ(aside.size(), 1u);
    fs::path folder = home.tabs() / aside[0];
    EXPECT_EQ(read_bytes(folder / "manifest.json"), broken);
    EXPECT_EQ(read_bytes(folder / a), "{\"text\":\"unsaved A\",\"savedText\":\"\"}\n");
    EXPECT_EQ(read_bytes(folder / b), "{\"text\":\"unsaved B\",\"savedText\":\"\"}\n");
    // The files of a and b were moved and not copied; what is left beside the folder is the file
    // of the new tab.
    EXPECT_EQ(json_names(home.tabs()), (std::vector<std::string> { content_of(home, "c") }));

    // Later saves and their clean-up leave the folder alone; a view-state
    // save over a broken manifest sets aside the same way.
    std::string c = content_of(home, "c");
    // An array that is not closed does not parse. The view-state save that finds it must set aside
    // c's file as well, because the save of d after it would clean up that file as unnamed.
    write_bytes(home.manifest(), "[");
    ok(client, "save_open_file_session_view_state", view({}));
    ok(client, "save_open_file_session", session({ tab("d", "D") }, { "d" }));
    EXPECT_EQ(read_bytes(folder / a), "{\"text\":\"unsaved A\",\"savedText\":\"\"}\n");
    auto folders = aside_folders(home);
    ASSERT_EQ(folders.size(), 2u);
    // Picks whichever folder is not the first one, so the test does not depend on how the two
    // names sort.
    fs::path second = home.tabs() / (folders[0] == aside[0] ? folders[1] : folders[0]);
    EXPECT_EQ(read_bytes(second / "manifest.json"), "[");
    EXPECT_EQ(read_bytes(second / c), "{\"text\":\"new C\",\"savedText\":\"\"}\n");
}
