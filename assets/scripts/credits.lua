-- The credits: the text of "credits.txt" scrolling up in one column or two, with its headers in gold, until
-- the Back button. Read inside its modal window; closes with "back".

local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

Window{ name = "creditspanel", x = kCenter, y = kCenter, w = 560, h = 440,
	Bitmap{ name = "creditsbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.8667 },
	CreditsWindow{ name = "credits", x = 20, y = 20, w = 520, h = 340, file = "credits.txt",
		font = "fonts/default.mvec", fontsize = 20, fontcolor = Color( 40, 36, 30 ),
		headercolor = Color( 170, 110, 20 ), columnwidth = 230, columngap = 20, time = 24000,
		intropause = 1500 },
	Button{ name = "creditsback", x = kCenter, y = 376, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseWindow( "back" ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Back",
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },
}()
