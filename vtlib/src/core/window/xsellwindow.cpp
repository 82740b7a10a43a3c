// The more-games dialog.
#include "core/window/xsellwindow.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/base/webaddress.h"
#include "core/files/fileindex.h"
#include "core/files/tinyxmlfile.h"
#include "core/script/luabind.h"
#include "core/window/text.h"
#include "core/window/windowhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <tinyxml.h>

namespace TS50
{
namespace
{
// Fills a dialog that advertises other games from an XML file and opens their links on request.
// The constructor binds two Lua globals to the window, Init takes the file's path from the style,
// and SetupXSell then fills the text children, stores the links, hides the places left over and
// shifts the buttons. SetupXSell finds its children by name, so they must exist before it is
// called. LaunchGameLink reads only the stored links and therefore depends on SetupXSell having
// run.
TSharedString Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? TSharedString(value) : TSharedString();
}

// Compares plain ASCII ranges, so the result does not depend on the locale and holds for any code
// point.
bool IsHexDigit(TCodePoint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

TXSellWindow::TXSellWindow() : m_configFile("xsell/xsell.xml")
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    // Without a manager, a window script or a Lua state the window is still created, just without
    // its two globals.
    if (lua_State* L = script ? script->GetLuaState() : nullptr)
    {
        BindLuaGlobal(L, "SetupXSell", this, &TXSellWindow::SetupXSell);
        BindLuaGlobal(L, "LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
    }
}

TXSellWindow::~TXSellWindow() = default;

TWindow* TXSellWindow::Create()
{
    return new TXSellWindow();
}

TClassId TXSellWindow::ClassId()
{
    return MakeClassId(&TXSellWindow::Create);
}

const char* TXSellWindow::GetClassName() const
{
    return "TXSellWindow";
}

bool TXSellWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TXSellWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // The path set in the constructor serves as the default, so a style without "config" keeps it.
    m_configFile = style.GetString("config", m_configFile);
    m_autoExpand = style.GetBool("autoexpand", false) ? 1 : 0;
}

TSharedString TXSellWindow::GetLink(int game) const
{
    // Number 0 means the site link and games count from 1, so game 1 reads m_gameLinks[0]. Other
    // numbers give an empty string, which LaunchGameLink ignores.
    if (game == 0)
        return m_siteLink;
    return game >= 1 && game <= kGameCount ? m_gameLinks[game - 1] : TSharedString();
}

// "FF8000" is returned as it is, while "#FF8000", with seven characters, and an absent colour give
// the default.
TSharedString TXSellWindow::CheckColour(const TSharedString& colour)
{
    // The colour lands inside a markup attribute, so anything but six hex digits is replaced.
    if (colour.Length() != 6)
        return kDefaultLinkColour;
    for (int i = 0; i < 6; ++i)
        if (!IsHexDigit(colour.CharAt(i)))
            return kDefaultLinkColour;
    return colour;
}

void TXSellWindow::Hide(const TSharedString& name)
{
    if (TWindow* window = FindChild(name))
        window->RemoveFlags(kWinVisible);
}

void TXSellWindow::Recentre(const TSharedString& name)
{
    TWindow* window = FindChild(name);
    if (!window || window == this)
        return;
    TRect rect = window->GetScreenRect();
    if (m_autoExpand && window->GetParent())
    {
        const TPoint topLeft = window->GetParent()->ScreenToClient(TPoint(rect.left, rect.top));
        rect = TRect(topLeft.x, topLeft.y, topLeft.x + rect.Width(), topLeft.y + rect.Height());
    }
    // Moves the window by half its size, so that its former top left corner becomes its centre:
    // left 100 with width 40 becomes 80. The shift starts from the present position, so each
    // further call moves the window again.
    window->SetPosition(rect.left - rect.Width() / 2, rect.top - rect.Height() / 2);
}

void TXSellWindow::SetupXSell()
{
    int games = 0;
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    std::string problem;
    if (LoadTinyXmlFile(m_configFile, document, &problem))
    {
        root = document.RootElement();
        // A document with another root element is treated like one that did not load: no game is
        // counted, and all the game places are hidden below.
        if (root && TSharedString(root->Value()) != "xsell")
            root = nullptr;
    }
    else if (FileExists(m_configFile))
        LogMessage("Cross-sell file %s could not be read: %s", m_configFile, problem.c_str());
    if (root)
    {
        for (const TiXmlElement* info = root->FirstChildElement("gameinfo"); info;
             info = info->NextSiblingElement("gameinfo"))
        {
            // Entries beyond the window's games are ignored.
            if (games == kGameCount)
                break;
            // The counter is raised before use, so g starts at 1 to match the child names, and the
            // link array is indexed with g - 1.
            const int g = ++games;
            if (TText* text = WindowCast<TText>(FindChild(FormatString("descrip%d", g))))
            {
                TSharedString shown = Attribute(info, "description");
                const TSharedString linkText = Attribute(info, "linktext");
                // The link markup is added only when there is a link text; otherwise the
                // description stands alone. The anchor's id repeats the name of the game's button,
                // such as "xsellbutton2".
                if (linkText.NotEmpty())
                {
                    shown.Append(" <u><font color=\"");
                    shown.Append(CheckColour(Attribute(info, "color")));
                    shown.Append("\"><a id='");
                    shown.Append(FormatString("xsellbutton%d", g));
                    shown.Append("'>");
                    shown.Append(linkText);
                    shown.Append("</a></font></u>");
                }
                text->SetText(shown);
            }
            // The link is stored even when the dialog has no text child for this game, since the
            // button may still launch it.
            m_gameLinks[g - 1] = Attribute(info, "link");
        }
        if (const TiXmlElement* site = root->FirstChildElement("sitelink"))
            m_siteLink = Attribute(site, "link");
        else
            Hide("gamesite");
        if (const TiXmlElement* centre = root->FirstChildElement("centertext"))
        {
            if (TText* line = WindowCast<TText>(FindChild("centertext1")))
                line->SetText(Attribute(centre, "text1"));
            if (TText* line = WindowCast<TText>(FindChild("centertext2")))
                line->SetText(Attribute(centre, "text2"));
        }
    }
    // Hides the places without an entry: with three games read, numbers 4 to 8 go.
    for (int g = games + 1; g <= 8; ++g)
    {
        Hide(FormatString("descrip%d", g));
        Hide(FormatString("xsellbutton%d", g));
    }
    for (int g = 1; g <= kGameCount; ++g)
        Recentre(FormatString("xsellbutton%d", g));
    Recentre("sitelogo");
    Recentre("vantrelllogo");
    Recentre("gamesite");
}

void TXSellWindow::LaunchGameLink(int game)
{
    const TSharedString address = GetLink(game);
    if (address.IsEmpty())
        return;
    // The link comes from a data file, so only web addresses are passed to the browser; anything
    // else is logged and dropped.
    if (!IsWebAddress(address.CStr()))
    {
        LogMessage("LaunchGameLink refuses a link that is not a web address: %s", address);
        return;
    }
    // One route to the browser for every window: the application's host.
    if (TWindowHost* host = GetWindowHost())
        host->OpenUrl(address);
}
} // namespace TS50
