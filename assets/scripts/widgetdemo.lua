-- The widget demo page: a picture, push, toggle and radio buttons, a slider, a text edit, text labels and
-- a more-games list from "xsell/xsell.xml", under the custom mouse cursor. Read inside its modal window.
-- Labels start with "#": they are shown as written instead of being looked up in the string table.

local kInk = Color( 40, 36, 30 )
local kLabelFont = { "fonts/default.mvec", 18, kInk }
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
-- Toggle and radio layers: off, on (also off while pressed), off under the mouse, on under the mouse.
local kToggleLooks = { "ui/toggle_off.png", "ui/toggle_on.png", "ui/toggle_over.png", "ui/toggle_on.png" }
local kRadioLooks = { "ui/radio_off.png", "ui/radio_on.png", "ui/radio_over.png", "ui/radio_on.png" }

-- From here on the mouse shows the sample arrow (its tip is the hot spot).
SetCustomCursor( "ui/cursor.png?alpha", 1, 1 )

gWidgetPresses = 0
gWidgetSwitch = false
gWidgetSliderChanges = 0
gWidgetChoice = 1
gWidgetEditText = ""

local function Status( text )
	SetLabel( "widgetstatus", text )
end

-- A button with the looks given and a white caption centred on it; it has the size of its looks even
-- when they are missing.
local function LabelledButton( definition, caption )
	definition.w = 140
	definition.h = 40
	table.insert( definition, Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
		flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } )
	return Button( definition )
end

-- The radio buttons share a parent of their own, so their group holds no other button. Children lie
-- newest first and a group runs from its begin-group button towards older windows: the last radio button
-- made begins it.
local function RadioButton( i, caption, last )
	return function()
		if last then
			SetBeginGroup()
		end
		Button{ name = "widgetradio" .. i, type = kRadio, x = ( i - 1 ) * 90, y = 0, w = 28, h = 28,
			graphics = kRadioLooks, sound = "sounds/click.ogg", on = ( i == 1 ),
			command = function()
				gWidgetChoice = i
				Status( "Chose " .. caption )
			end }()
		Text{ name = "widgetradiolabel" .. i, x = 32 + ( i - 1 ) * 90, y = 0, w = 56, h = 28, label = "#" .. caption,
			flags = kVAlignCenter, font = kLabelFont }()
	end
end

-- One line of the more-games list: its description (with the link markup) and the button its link
-- presses.
local function XSellEntry( i )
	return function()
		Text{ name = "descrip" .. i, x = 10, y = 46 + ( i - 1 ) * 64, w = 230, h = 60, label = "",
			font = { "fonts/default.mvec", 15, kInk } }()
		Button{ name = "xsellbutton" .. i, x = 10, y = 46 + ( i - 1 ) * 64, w = 1, h = 1,
			command = function() LaunchGameLink( i ) end }()
	end
end

Window{ name = "widgetpanel", x = kCenter, y = kCenter, w = 600, h = 480,
	Bitmap{ name = "widgetbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 2 },
	Text{ name = "widgettitle", x = kCenter, y = 14, w = 560, h = 40, label = "#Widgets",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 90, 60, 30 ) } },

	LabelledButton( { name = "widgetpush", x = 40, y = 80, graphics = kPushLooks,
		sound = "sounds/click.ogg", rolloversound = "sounds/rollover.ogg",
		command = function()
			gWidgetPresses = gWidgetPresses + 1
			Status( "Pressed " .. gWidgetPresses .. " times" )
		end }, "Press me" ),

	LabelledButton( { name = "widgettoggle", type = kToggle, x = 40, y = 146, graphics = kToggleLooks,
		sound = "sounds/click.ogg",
		command = function()
			-- The command runs before the button changes its state.
			gWidgetSwitch = not gWidgetSwitch
			if gWidgetSwitch then
				Status( "Switched on" )
			else
				Status( "Switched off" )
			end
		end }, "Switch" ),

	Window{ name = "widgetchoices", x = 40, y = 216, w = 270, h = 28,
		RadioButton( 1, "Red" ),
		RadioButton( 2, "Green" ),
		RadioButton( 3, "Blue", true ),
	},

	Text{ name = "widgetslidertitle", x = 40, y = 262, w = 240, h = 24, label = "#Volume",
		font = kLabelFont },
	Slider{ name = "widgetslider", x = 40, y = 288, w = 240, h = 30, hslider = 1, value = 0.5,
		railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
		railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
		sliderrollimage = "ui/slider_thumb_over.png" },

	Text{ name = "widgetedittitle", x = 40, y = 330, w = 240, h = 24, label = "#Your name", font = kLabelFont },
	Window{ name = "widgeteditbox", x = 40, y = 356, w = 240, h = 32,
		Bitmap{ name = "widgeteditfield", x = 0, y = 0, image = "ui/text_field_240x32.png" },
		TextEdit{ name = "widgetedit", x = 6, y = 4, w = 228, h = 24, length = 20, label = "",
			font = { "fonts/default.mvec", 18, kInk } },
	},

	-- "autoexpand": the link buttons are recentred within the list, not by their screen position.
	XSellWindow{ name = "widgetxsell", x = 320, y = 70, w = 250, h = 290, autoexpand = true,
		Text{ name = "centertext1", x = 0, y = 4, w = 250, h = 30, label = "",
			flags = kHAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
		XSellEntry( 1 ),
		XSellEntry( 2 ),
		XSellEntry( 3 ),
		Text{ name = "centertext2", x = 0, y = 240, w = 250, h = 22, label = "",
			flags = kHAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
		-- The site link is placed by its centre.
		Button{ name = "gamesite", x = 125, y = 276, w = 250, h = 24, command = function() LaunchGameLink( 0 ) end,
			Text{ name = "label", x = 0, y = 0, w = 250, h = 24, label = "#<u>All our games</u>",
				flags = kHAlignCenter, font = { "fonts/default.mvec", 15, Color( 0, 60, 255 ) } } },
		function() SetupXSell() end,
	},

	Text{ name = "widgetstatus", x = 40, y = 420, w = 360, h = 30, label = "#Try the widgets",
		flags = kVAlignCenter, font = kLabelFont },
	LabelledButton( { name = "widgetdone", x = 420, y = 414, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = function() CloseWindow( "done" ) end }, "Done" ),
}()

-- Runs the page until "Done" or its time (the setting "widgetseconds", 60 by default); answers "done"
-- or "timeout". Slider moves and typing show in the status line.
function RunWidgetDemoDialog( id )
	local seconds = tonumber( GetConfig( "widgetseconds", "60" ) ) or 60
	local deadline = GetTimer() + seconds * 1000
	while GetTimer() < deadline do
		local m = WaitForMessage( deadline - GetTimer(), true )
		if m ~= nil then
			if m.type == kModalClosed and m.name == id then
				local answer = gReturnValue
				gReturnValue = nil
				return answer
			elseif m.type == kSliderValChanged then
				gWidgetSliderChanges = gWidgetSliderChanges + 1
				Status( "Volume moved" )
			elseif m.type == kTextEditChanged then
				gWidgetEditText = GetLabel( "widgetedit" )
				Status( "Hello, " .. gWidgetEditText )
			end
		end
	end
	CloseWindow( "timeout" )
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end
