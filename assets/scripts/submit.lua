-- The score-submission dialog: a name for the table, an optional account with its password and the
-- remember choice. Read inside its modal window after gSubmitMedalsMode is set; the submission window
-- sends, then closes the dialog with 'qualified' or 'success', or shows the service's error.

loadstring( GetLuaServerSubmitSetupVars( gSubmitMedalsMode == true ) )()

local kInk = Color( 40, 36, 30 )
local kFont = { "fonts/default.mvec", 16, kInk }
local kEditFont = { "fonts/default.mvec", 18, kInk }
local kButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kToggleLooks = { "ui/toggle_off.png", "ui/toggle_on.png", "ui/toggle_over.png", "ui/toggle_on.png" }

local function SubmitButton( name, x, y, caption, command, close )
	return Button{ name = name, x = x, y = y, w = 140, h = 36, graphics = kPushLooks, command = command,
		close = close, sound = "sounds/click.ogg",
		Text{ name = "label", x = 0, y = 0, w = 140, h = 36, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

local function Field( name, y, caption, text, password )
	return Window{ name = name .. "box", x = 30, y = y, w = 420, h = 30,
		Text{ name = name .. "caption", x = 0, y = 0, w = 170, h = 30, label = "#" .. caption,
			flags = kHAlignLeft + kVAlignCenter, font = kFont },
		Bitmap{ name = name .. "field", x = 174, y = 0, image = "ui/text_field_244x30.png" },
		TextEdit{ name = name, x = 176, y = 3, w = 240, h = 24, length = 24, label = text or "",
			password = password, font = kEditFont },
	}
end

local title = "Send your score"
local info = "Your score: " .. tostring( gEligibleScore or 0 )
if gMedalsMode then
	title = "Send your medals"
	info = "Your medals go to your account."
end

SubmitWindow{ name = "submit", x = kCenter, y = kCenter, w = 480, h = 384,
	Bitmap{ name = "submitbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Text{ name = "submittitle", x = kCenter, y = 14, w = 440, h = 36, label = "#" .. title,
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, Color( 90, 60, 30 ) } },
	Window{ name = "submitentry", x = 0, y = 56, w = 480, h = 280,
		Text{ name = "submitinfo", x = 30, y = 0, w = 420, h = 28, label = "#" .. info,
			flags = kHAlignLeft + kVAlignCenter, font = kFont },
		Field( "nameedit", 36, "Name in the table", gNameEdit ),
		Field( "accountedit", 76, "Account (optional)", gAccountEdit ),
		Field( "passedit", 116, "Password", gPassEdit, true ),
		Button{ name = "remember", type = kToggle, x = 206, y = 156, w = 28, h = 28, graphics = kToggleLooks,
			on = gRemember },
		Text{ name = "remembercaption", x = 242, y = 156, w = 200, h = 28, label = "#Remember my account",
			flags = kHAlignLeft + kVAlignCenter, font = kFont },
		SubmitButton( "submittoserver", 80, 210, "Send", function()
			SubmitToServer( GetLabel( "nameedit" ), GetLabel( "accountedit" ), GetLabel( "passedit" ),
				GetButtonToggleState( "remember" ), gMedalsMode == true )
		end ),
		SubmitButton( "submitcancel", 260, 210, "Cancel", nil, true ),
	},
	Text{ name = "submitconnect", x = kCenter, y = 150, w = 420, h = 40, label = "#Sending...",
		flags = kHAlignCenter + kVAlignCenter, font = kFont },
	Text{ name = "submiterror", x = kCenter, y = 120, w = 420, h = 100, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = kFont },
	SubmitButton( "submiterrorok", 170, 300, "OK", nil, true ),
}()

-- While sending, only the connecting line shows; the window shows the error or closes the dialog.
function SwitchModes( sending )
	SetWindowVisible( "submitentry", not sending )
	SetWindowVisible( "submitconnect", sending )
end

SwitchModes( false )
SetWindowVisible( "submiterror", false )
SetWindowVisible( "submiterrorok", false )
SetWindowVisible( "submittoserver", gNameEdit ~= "" or gAccountEdit ~= "" )
SetFocus( "nameedit" )
