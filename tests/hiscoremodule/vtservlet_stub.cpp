// A local hiscore module for the tests: the ten C entries the hiscore client calls, answering canned replies.
#include <string>

namespace
{
// Plays the hiscore server behind a C interface, answering within the call itself: a request or
// submission stores a fixed XML text and a status, which the client then fetches through GetStatus
// and GetContents. The client holds the server as an opaque pointer from CreateLocalServer and
// gives it back to FreeLocalServer. The entries that configure, request or submit also add a line
// to the server's log, which a test reads through HiscoreServerTest_Calls.
struct TServer
{
    std::string contents;
    std::string calls; // one line per entry called, with its arguments
    // Stays 2 until the first request or submission sets it to 1; nothing sets it back.
    int status = 2;
};

// Does not own the server: it follows the newest one and is cleared when that one is freed.
TServer* g_last = nullptr;

// The quotes keep a null pointer (null) apart from an empty string ('') in the log.
std::string Text(const char* text)
{
    return text ? std::string("'") + text + "'" : std::string("null");
}
} // namespace

extern "C"
{
    void* HiscoreServer_CreateLocalServer()
    {
        g_last = new TServer;
        return g_last;
    }

    void HiscoreServer_SetServerInfo(void* server, const char* game, const char* key, const char** modes,
                                     int modeCount, const char** medals, int medalCount)
    {
        auto* s = static_cast<TServer*>(server);
        // The key is logged only by its length: "abc" gives key=3, and a null key gives 0 just as
        // an empty one does.
        s->calls +=
            "SetServerInfo " + Text(game) + " key=" + std::to_string(key ? std::string(key).size() : 0);
        for (int i = 0; i < modeCount; ++i)
            s->calls += " mode=" + Text(modes[i]);
        // A null medal list is marked as nomedals, while a list with a count of 0 adds nothing.
        s->calls += medals ? "" : " nomedals";
        for (int i = 0; medals && i < medalCount; ++i)
            s->calls += " medal=" + Text(medals[i]);
        s->calls += "\n";
    }

    void HiscoreServer_LoadServerDefFile(void* server)
    {
        static_cast<TServer*>(server)->calls += "LoadServerDefFile\n";
    }

    void HiscoreServer_RequestCategoryInformation(void* server, const char* game)
    {
        auto* s = static_cast<TServer*>(server);
        s->calls += "RequestCategoryInformation " + Text(game) + "\n";
        s->contents = "<hiscore><tables><table table=\"m1\" name=\"Module table\"/></tables></hiscore>";
        s->status = 1;
    }

    void HiscoreServer_RequestScores(void* server, const char* game, const char* mode, const char* table,
                                     const char* account)
    {
        auto* s = static_cast<TServer*>(server);
        s->calls +=
            "RequestScores " + Text(game) + " " + Text(mode) + " " + Text(table) + " " + Text(account) + "\n";
        // The reply is the same whatever was asked for, and it replaces the one before.
        s->contents =
            "<hiscore><scores><score rank=\"1\" score=\"999\" name=\"module\" account=\"true\"/></scores>"
            "</hiscore>";
        s->status = 1;
    }

    void HiscoreServer_SubmitScore(void* server, const char* game, const char* mode, const char* name,
                                   const char* password, const char* guid, const char* version,
                                   const char* gameData, int score, const char* key, const char* medalText)
    {
        auto* s = static_cast<TServer*>(server);
        s->calls += "SubmitScore " + Text(game) + " " + Text(mode) + " " + Text(name) + " " + Text(password) +
                    " " + Text(guid) + " " + Text(version) + " " + Text(gameData) + " " +
                    std::to_string(score) + " " + std::to_string(key ? std::string(key).size() : 0) + " " +
                    Text(medalText) + "\n";
        s->contents = "<hiscore><score/></hiscore>";
        s->status = 1;
    }

    void HiscoreServer_SubmitMedals(void* server, const char* game, const char* mode, const char* name,
                                    const char* password, const char* medalText, const char* key)
    {
        auto* s = static_cast<TServer*>(server);
        s->calls += "SubmitMedals " + Text(game) + " " + Text(mode) + " " + Text(name) + " " +
                    Text(password) + " " + Text(medalText) + " " +
                    std::to_string(key ? std::string(key).size() : 0) + "\n";
        s->contents = "<hiscore><medals/></hiscore>";
        s->status = 1;
    }

    int HiscoreServer_GetStatus(void* server)
    {
        return static_cast<TServer*>(server)->status;
    }

    const char* HiscoreServer_GetContents(void* server)
    {
        // Points into the server's own string, so it holds only until the next reply is stored or
        // the server is freed.
        return static_cast<TServer*>(server)->contents.c_str();
    }

    void HiscoreServer_FreeLocalServer(void* server)
    {
        // Freeing an older server leaves the log of the newest one readable.
        if (server == g_last)
            g_last = nullptr;
        delete static_cast<TServer*>(server);
    }

    // For the tests only: every entry called on the last server made, one line each.
    const char* HiscoreServerTest_Calls()
    {
        // The log goes away with its server, so a test has to read it before the client frees that
        // server; afterwards the result is empty.
        return g_last ? g_last->calls.c_str() : "";
    }
}
