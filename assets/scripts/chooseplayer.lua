-- The player choice: one radio button per player (at most ten), the current one on; OK makes the chosen
-- player current. Read inside its modal window; closes with "ok" or "cancel".

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
-- Off, on, over and on-over: the chosen player's button shows on.
local kRadioLooks = { "ui/radio_off.png", "ui/radio_on.png", "ui/radio_over.png", "ui/radio_on.png" }

-- Called by the dialog with the current player, the number of players and the names of the first ten.
function UpdatePlayerChoices( current, count, names )
	for i = 0, 9 do
		local name = names[i + 1]
		if name then
			SetWindowVisible( "button" .. i, true )
			SetLabel( "playerlabel" .. i, name )
			SetButtonToggleState( "button" .. i, i == current )
		else
			SetWindowVisible( "button" .. i, false )
			SetLabel( "playerlabel" .. i, "" )
		end
	end
	if count > 10 then
		SetLabel( "choosermore", "and " .. ( count - 10 ) .. " more" )
	end
end

local function DialogButton( name, x, caption, command )
	return Button{ name = name, x = x, y = 372, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The panel has the size of its picture (300 x 240 scaled by 1.8).
local children = { name = "chooseplayer", x = kCenter, y = kCenter, w = 540, h = 432,
	Bitmap{ name = "chooserbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.8 },
	Text{ name = "choosertitle", x = kCenter, y = 10, w = 500, h = 36, label = "#Who is playing?",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, Color( 90, 60, 30 ) } },
	Text{ name = "choosermore", x = kCenter, y = 340, w = 500, h = 24, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	DialogButton( "chooserok", 110, "OK", function() SetCurrentUser( GetCurrentSelectedUser() ) CloseWindow( "ok" ) end ),
	DialogButton( "choosercancel", 290, "Cancel", function() CloseWindow( "cancel" ) end ),
}
for i = 0, 9 do
	local x = 50 + ( i % 2 ) * 250
	local y = 56 + math.floor( i / 2 ) * 56
	-- One choice at a time: choosing a player turns the other buttons off.
	table.insert( children, Button{ name = "button" .. i, x = x, y = y, w = 28, h = 28, type = kRadio,
		graphics = kRadioLooks, sound = "sounds/click.ogg", command = function()
			for j = 0, 9 do
				if j ~= i then SetButtonToggleState( "button" .. j, false ) end
			end
		end } )
	table.insert( children, Text{ name = "playerlabel" .. i, x = x + 34, y = y, w = 200, h = 28, label = "#",
		flags = kVAlignCenter, font = { "fonts/default.mvec", 18, kInk } } )
end
ChoosePlayerWindow( children )()
