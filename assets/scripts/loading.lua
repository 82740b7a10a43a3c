-- The level-loading screen: its own 'loading' dialog with the loading window, which loads the current level's
-- world behind a tip, four of the player's statistics and the pet, then opens "scripts/game.lua". A trip through a
-- portal or a teleporter leaves the level it came from in gLastLevel (and gUsedTeleporter): the new world places
-- the player at that level's start, and the globals are spent so that a later Play enters where he stood.

PushModal( "loading" )

local kInk = Color( 40, 36, 30 )
local function Line( name, y, size )
	return Text{ name = name, x = kCenter, y = y, w = 500, h = 26, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", size or 16, kInk } }
end

Loading{ name = "loading", x = 0, y = 0, w = 800, h = 600, animal = "cat", anim = "walk", tipcycle = 4,
	modelx = 0, modely = 60, rotation = 200, origin = gLastLevel or "", teleporter = gUsedTeleporter == true,
	Bitmap{ name = "loadingbackdrop", x = kCenter, y = 120, image = "ui/panel.png", scale = 1.6 },
	Line( "loadingtext", 150, 24 ),
	Line( "tiptext", 200, 16 ),
	Line( "stat0", 260 ), Line( "stat1", 290 ), Line( "stat2", 320 ), Line( "stat3", 350 ),
	Window{ name = "loadingbarframe", x = 250, y = 400, w = 300, h = 16,
		Bitmap{ name = "loadingbar", x = 0, y = 0, w = 300, h = 16, image = "ui/button_over.png" } },
}()

gLastLevel = nil
gUsedTeleporter = nil
