-- The avatar creator: a new player picks a body, then page by page the face, hair, clothes and their colours
-- on a turning model; "Done" shows the look once more and saves it when the player is happy with it.

local kInk = Color( 60, 44, 28 )
local kButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
-- Off, on, over and on-over: the choice being worn shows a gold frame. The frames have the slots' size.
local kChoiceLooks = { "ui/choice_frame.png", "ui/choice_frame_gold.png", "ui/choice_frame.png",
	"ui/choice_frame_gold.png" }

-- The pages in order: a slot and whether it offers its items or the colours of the item worn.
local kPages = {
	{ slot = "skin", colours = true, title = "Skin" },
	{ slot = "eyes", colours = false, title = "Eyes" },
	{ slot = "eyebrows", colours = false, title = "Eyebrows" },
	{ slot = "eyebrows", colours = true, title = "Eyebrow colour" },
	{ slot = "hair", colours = false, title = "Hair" },
	{ slot = "hair", colours = true, title = "Hair colour" },
	{ slot = "top", colours = false, title = "Top" },
	{ slot = "top", colours = true, title = "Top colour" },
	{ slot = "bot", colours = false, title = "Trousers" },
	{ slot = "bot", colours = true, title = "Trousers colour" },
	{ slot = "jacket", colours = false, title = "Jacket" },
	{ slot = "hat", colours = false, title = "Hat" },
	{ slot = "held", colours = false, title = "In your hand" },
}
gAvatarPage = 1

local function PushButton( name, x, y, w, caption, command )
	return Button{ name = name, x = x, y = y, w = w, h = 40, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = command,
		Text{ name = "label", x = 0, y = 0, w = w, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The page's slot and mode, its title and whether the step buttons lead on or finish.
function ShowAvatarPage()
	local page = kPages[ gAvatarPage ]
	SetChoiceMode( page.slot, page.colours )
	SetLabel( "avatarpagetitle", page.title .. "  (" .. gAvatarPage .. " of " .. #kPages .. ")" )
	SetWindowVisible( "stepback", gAvatarPage > 1 )
	SetLabel( "stepnextlabel", gAvatarPage < #kPages and "Next" or "Done" )
end

local function AvatarStep( delta )
	gAvatarPage = math.max( 1, math.min( #kPages, gAvatarPage + delta ) )
	ShowAvatarPage()
end

-- The last page asks once more; a yes saves the look and ends the creator.
local function FinishAvatar()
	if DisplayDialog{ "scripts/avatarconfirm.lua" } == "yes" then
		SaveAvatarChoices()
		CloseWindow( "done" )
	end
end

-- Off, on, over and on-over: the body being built is the gold tab.
local kGenderLooks = { "ui/tab_150x42_blue.png", "ui/tab_150x42_gold.png", "ui/tab_150x42_blue.png",
	"ui/tab_150x42_gold.png" }

local function GenderTab( name, x, caption, gender, on )
	return Button{ name = name, type = kRadio, x = x, y = 0, w = 150, h = 42, graphics = kGenderLooks, on = on,
		sound = "sounds/click.ogg",
		command = function()
			SetGender( gender )
			SetButtonToggleState( "avatarfemale", gender == 0 )
			SetButtonToggleState( "avatarmale", gender == 1 )
			ShowAvatarPage()
		end,
		Text{ name = "label", x = 0, y = 0, w = 150, h = 42, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } } }
end

-- Three choices to a row, 120 x 130 at a pitch of 140; a short last row stands centred. The slots are
-- radio buttons: a click leaves the clicked one on after its command has shown the page, where a toggle
-- would flip the gold mark off again.
local function ChoiceSlot( index )
	local column, row = index % 3, math.floor( index / 3 )
	return Button{ name = "slot" .. index, type = kRadio, x = 360 + column * 140, y = 160 + row * 150, w = 120, h = 130,
		graphics = kChoiceLooks, sound = "sounds/click.ogg",
		command = function()
			DoChoice( index )
			ShowAvatarPage()
		end,
		-- Inside the frame's border, so the close-up picture is clipped by the frame, not over it.
		AvatarCreatorChoice{ name = "choice", x = 6, y = 6, w = 108, h = 118 } }
end

-- The creator draws its large model before its children, so the backdrop lies behind it, not inside it.
Window{ name = "createavatar_screen", x = 0, y = 0, w = 800, h = 600,
	Bitmap{ name = "avatarbackdrop", x = 25, y = 0, image = "ui/panel.png", scale = 2.5 },
AvatarCreator{ name = "createavatar_win", x = 0, y = 0, w = 800, h = 600,
	avposx = 190, avposy = 470, avscale = 1.0, avanims = { { 0, 6 }, { 5, 1 } },
	Text{ name = "avatartitle", x = 40, y = 24, w = 720, h = 36, label = "#Make your character",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 28, Color( 90, 60, 30 ) } },
	Text{ name = "avatarpagetitle", x = 360, y = 120, w = 400, h = 30, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, kInk } },
	ChoiceSlot( 0 ), ChoiceSlot( 1 ), ChoiceSlot( 2 ), ChoiceSlot( 3 ), ChoiceSlot( 4 ), ChoiceSlot( 5 ),
	PushButton( "previous", 360, 462, 140, "< More", function() PreviousChoicePage() end ),
	PushButton( "next", 620, 462, 140, "More >", function() NextChoicePage() end ),
	-- The body chosen stays gold; a click on the chosen one keeps it so.
	Window{ name = "avatargender", x = 400, y = 66, w = 320, h = 42,
		GenderTab( "avatarfemale", 0, "Girl", 0, true ),
		GenderTab( "avatarmale", 170, "Boy", 1, false ),
	},
	Slider{ name = "avatarrotator", x = 70, y = 490, w = 240, h = 30, hslider = 1, value = 0.5,
		railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
		railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
		sliderrollimage = "ui/slider_thumb_over.png" },
	Text{ name = "avatarturnhint", x = 70, y = 520, w = 240, h = 20, label = "#Turn me round",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	PushButton( "stepback", 420, 530, 140, "Back", function() AvatarStep( -1 ) end ),
	Button{ name = "stepnext", x = 580, y = 530, w = 140, h = 40, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = function()
			if gAvatarPage < #kPages then
				AvatarStep( 1 )
			else
				FinishAvatar()
			end
		end,
		Text{ name = "stepnextlabel", x = 0, y = 0, w = 140, h = 40, label = "#Next",
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },
},
}()

ShowAvatarPage()
