-- The hiscore dialog: this machine's scores or the service's tables, ten rows a page. The hiscore window
-- fills and shows the named children; UpdateButtons shows the buttons that make sense in its state.

local kInk = Color( 40, 36, 30 )
local kTitle = Color( 90, 60, 30 )
local kFont = { "fonts/default.mvec", 18, kInk }
local kSmallFont = { "fonts/default.mvec", 15, kInk }
local kButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }

-- A button takes its pictures' size: each width here has its own, 32 high (28, 40, 100 and 210 wide).
local function HiscoreButton( name, x, y, w, caption, close )
	local stem = "ui/button_w" .. w .. "_"
	local looks = { stem .. "normal.png", stem .. "down.png", stem .. "over.png" }
	return Button{ name = name, x = x, y = y, w = w, h = 32, graphics = looks, close = close,
		sound = "sounds/click.ogg", rolloversound = "sounds/rollover.ogg",
		Text{ name = "label", x = 0, y = 0, w = w, h = 32, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

local function Label( name, x, y, w, h, text, font )
	return Text{ name = name, x = x, y = y, w = w, h = h, label = "#" .. text,
		flags = kHAlignLeft + kVAlignCenter, font = font or kSmallFont }
end

-- One row: its rank, the name (shrunk to fit by the window), the score and the account marker.
local function Row( i )
	local y = 34 + ( i - 1 ) * 28
	return Window{ name = "row" .. i, x = 0, y = y, w = 330, h = 28,
		Text{ name = tostring( i ), x = 0, y = 0, w = 40, h = 28, label = "#", flags = kHAlignRight + kVAlignCenter,
			font = kFont },
		Text{ name = "name" .. i, x = 48, y = 0, w = 180, h = 28, label = "#", flags = kHAlignLeft + kVAlignCenter,
			font = { "fonts/default.mvec", 20, kInk } },
		Text{ name = "score" .. i, x = 230, y = 0, w = 80, h = 28, label = "#", flags = kHAlignRight + kVAlignCenter,
			font = kFont },
		Bitmap{ name = "p1_" .. i, x = 314, y = 6, image = "ui/radio_on.png" },
	}
end

-- Below the game mode's arrows, which end at y 74.
local leftPanel = { name = "leftpanel", x = 24, y = 78, w = 330, h = 316,
	Label( "local", 0, 0, 330, 30, "Scores on this computer", kFont ),
	Label( "global", 0, 0, 330, 30, "Scores of all players", kFont ),
	Label( "topplayers", 0, 0, 330, 30, "Top players", kFont ),
	Label( "noscores", 0, 40, 330, 60, "No scores in this table yet." ),
}
for i = 1, 10 do
	table.insert( leftPanel, Row( i ) )
end

-- The window calls this after every change of its state (0 local, 1 and 2 fetching, 4 global, 5 error).
function UpdateButtons()
	local state = GetState()
	local browsing = state == 0 or state == 4
	SetWindowVisible( "gamemodeleft", browsing )
	SetWindowVisible( "gamemoderight", browsing )
	SetWindowVisible( "categoryleft", state == 4 )
	SetWindowVisible( "categoryright", state == 4 )
	SetWindowVisible( "view", state == 0 )
	SetWindowVisible( "viewlocal", state ~= 0 )
	SetWindowVisible( "submit", state == 0 and ScoreAvailable() )
	-- A table without a row says so rather than standing empty.
	SetWindowVisible( "noscores", browsing and GetLabel( "name1" ) == "" )
end

HiscoreWindow{ name = "hiscore", x = kCenter, y = kCenter, w = 600, h = 480,
	Bitmap{ name = "hiscorebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 2 },
	Text{ name = "hiscoretitle", x = kCenter, y = 12, w = 560, h = 36, label = "#Hiscores",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 28, kTitle } },
	Window( leftPanel ),

	-- Local view: what the player may send, and the way to the service.
	Window{ name = "rightpanel", x = 370, y = 64, w = 210, h = 330,
		Label( "info", 0, 0, 210, 60, "Only this computer's scores are shown here." ),
		Label( "eligible", 0, 64, 200, 48, "You have a score to submit." ),
		Label( "eligibleasterisk", 200, 64, 10, 48, "*" ),
	},
	-- Global views: the table, the player's rank and the outcome of a submission.
	Window{ name = "rightpanelsmall", x = 370, y = 64, w = 210, h = 330,
		Label( "category", 30, 0, 150, 32, "" ),
		Label( "server", 0, 40, 210, 48, "Talking to the hiscore service..." ),
		Label( "error", 0, 40, 210, 96, "" ),
		Label( "yourrank", 0, 140, 210, 32, "" ),
		Label( "rankvalue", 0, 172, 210, 32, "" ),
		Label( "yourrankglobalinfo", 0, 140, 210, 64, "Submit a score to take part." ),
		Label( "congratulations", 0, 210, 210, 64, "Well done: your score is in the table!" ),
		Label( "dnq", 0, 210, 210, 64, "Your score was sent but did not enter this table." ),
	},

	Text{ name = "gamemode", x = kCenter, y = 46, w = 240, h = 20, label = "#", flags = kHAlignCenter + kVAlignCenter,
		font = kSmallFont },
	HiscoreButton( "gamemodeleft", 150, 42, 40, "<" ),
	HiscoreButton( "gamemoderight", 410, 42, 40, ">" ),
	HiscoreButton( "categoryleft", 370, 64, 28, "<" ),
	HiscoreButton( "categoryright", 552, 64, 28, ">" ),
	HiscoreButton( "scrollup", 24, 398, 100, "Up" ),
	HiscoreButton( "scrolldown", 130, 398, 100, "Down" ),
	HiscoreButton( "view", 370, 360, 210, "All players" ),
	HiscoreButton( "viewlocal", 370, 360, 210, "This computer" ),
	HiscoreButton( "submit", 370, 322, 210, "Submit score", true ),
	HiscoreButton( "hiscoreclose", 250, 436, 100, "Close", true ),
}()

-- Back from the submission dialog: its outcome, with the global table.
if gSubmissionOutcome == "qualified" or gSubmissionOutcome == "success" then
	SubmissionDone( gSubmissionOutcome == "qualified" )
end
