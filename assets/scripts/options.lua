-- The options dialog: full screen and mute switches, the sound-effect and music sliders (heard at once),
-- the credits, and Done, which keeps the volumes. Read inside its modal window; closes with "done" or
-- "credits".

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
-- Off, on, over and on-over: a switch that is on shows its tick whether or not the mouse is over it.
local kToggleLooks = { "ui/toggle_off.png", "ui/toggle_on.png", "ui/toggle_over.png", "ui/toggle_on.png" }

local function Caption( name, y, text )
	return Text{ name = name, x = 30, y = y, w = 160, h = 32, label = "#" .. text,
		flags = kVAlignCenter, font = { "fonts/default.mvec", 20, kInk } }
end

local function Switch( name, y, command )
	return Button{ name = name, x = 200, y = y, w = 140, h = 40, type = kToggle, graphics = kToggleLooks,
		sound = "sounds/click.ogg", command = command }
end

local function Volume( name, y )
	return Slider{ name = name, x = 200, y = y, w = 220, h = 30, hslider = 1,
		railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
		railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
		sliderrollimage = "ui/slider_thumb_over.png" }
end

local function DialogButton( name, x, caption, command )
	return Button{ name = name, x = x, y = 300, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The panel has the size of its picture (300 x 240 scaled by 1.5).
OptionsWindow{ name = "options", x = kCenter, y = kCenter, w = 450, h = 360,
	Bitmap{ name = "optionsbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.5 },
	Text{ name = "optionstitle", x = kCenter, y = 16, w = 400, h = 40, label = "#Options",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 28, Color( 90, 60, 30 ) } },
	Caption( "fullscreencaption", 70, "Full screen" ),
	Switch( "fullscreen", 66, function() ToggleFullScreen() end ),
	Caption( "mutecaption", 120, "Sound off" ),
	Switch( "mutebox", 116, function() ToggleSoundMute() end ),
	Caption( "sfxcaption", 172, "Effects" ),
	Volume( "sfxlevelslider", 174 ),
	Caption( "musiccaption", 222, "Music" ),
	Volume( "musiclevelslider", 224 ),
	DialogButton( "optionscredits", 60, "Credits", function() SaveVolumes() CloseWindow( "credits" ) end ),
	DialogButton( "optionsdone", 250, "Done", function() SaveVolumes() CloseWindow( "done" ) end ),
}()
