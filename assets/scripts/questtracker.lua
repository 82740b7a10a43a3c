-- The floating "Chores" window: the active quests that need things brought, and the details of the one chosen.
-- Built inside its own window by the game window's toggle; its zoom window closes it.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kHeading = { "fonts/serif.mvec", 16, Color( 90, 60, 30 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kTabLooks = { "ui/tab_blue.png", "ui/tab_gold.png", "ui/tab_gold.png" }

-- One slot per quest, made by the tracker inside "slotscroller"; choosing it shows its details. Without any
-- quest the details' place says how a chore is found.
function MakeQuestTrackerSlots( count )
	SetWindowVisible( "questtrackernone", count == 0 )
	for i = 0, count - 1 do
		Window{ name = "slot" .. i, x = 0, y = i * 48, w = 160, h = 46,
			Button{ name = "button", type = kRadio, x = 0, y = 0, w = 160, h = 46, graphics = kTabLooks,
				sound = "sounds/click.ogg", command = function() DoChoice( i ) end },
			-- The villager's 40-pixel portrait, its texts to the right of it.
			IconWindow{ name = "npcicon", x = 3, y = 3, w = 40, h = 40 },
			Text{ name = "npctext", x = 46, y = 4, w = 104, h = 16, label = "#", font = kSmall },
			Text{ name = "questtext", x = 46, y = 22, w = 104, h = 20, label = "#", font = kSmall },
			Bitmap{ name = "questdone", x = 140, y = 2, image = "ui/checkmark.png" } }()
	end
end

-- The details keep clear of the panel's right border.
local results = { name = "results", x = 196, y = 0, w = 230, h = 236,
	Text{ name = "questtitle", x = 0, y = 0, w = 230, h = 22, label = "#", font = kHeading },
	Text{ name = "questdescrip", x = 0, y = 22, w = 230, h = 34, label = "#", font = kSmall },
	Text{ name = "wants", x = 0, y = 58, w = 120, h = 18, label = "questtracker_wants", font = kHeading },
	Window{ name = "deliverynpc", x = 106, y = 56, w = 120, h = 40,
		Text{ name = "deliverynpc_to", x = 0, y = 4, w = 78, h = 16, label = "questtracker_deliver_to", font = kSmall },
		IconWindow{ name = "dnpcicon", x = 80, y = 0, w = 40, h = 40 },
		Text{ name = "deliverynpc_name", x = 0, y = 20, w = 78, h = 16, label = "#", font = kSmall } },
	Window{ name = "reward", x = 0, y = 164, w = 230, h = 18,
		Text{ name = "rewardheading", x = 0, y = 0, w = 230, h = 18, label = "questtracker_rewards", font = kHeading } },
}
for i = 0, 3 do
	local x = i * 60
	-- The things wanted, below the villager's portrait; each count under its picture.
	results[ #results + 1 ] = Bitmap{ name = "deliverydonehighlight" .. i, x = x, y = 98, image = "ui/farm_highlight.png" }
	results[ #results + 1 ] = IconWindow{ name = "delivery" .. i, x = x + 4, y = 98, w = 40, h = 40,
		Bitmap{ name = "checkmark", x = 24, y = 0, image = "ui/checkmark.png" } }
	results[ #results + 1 ] = Text{ name = "deliverytext" .. i, x = x, y = 144, w = 56, h = 16, label = "#",
		flags = kHAlignCenter, font = kSmall }
	results[ #results + 1 ] = Text{ name = "deliverydonetext" .. i, x = x, y = 144, w = 56, h = 16, label = "#",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 13, Color( 40, 120, 40 ) } }
	results[ #results + 1 ] = IconWindow{ name = "reward" .. i, x = x + 4, y = 186, w = 40, h = 40 }
end

-- The window has the size of its picture (300 x 240 scaled by 1.5), so the panel's border shows all round.
ZoomWindow{ name = "quest_zoom", x = 0, y = 0, w = 450, h = 360,
	start = "hudchores", target = "questtrackerbackdrop", speed = 1600, height = 240, trails = 6,
	Bitmap{ name = "questtrackerbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.5 },
	Text{ name = "questtrackertitle", x = kCenter, y = 12, w = 220, h = 28, label = "questtracker_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	QuestTracker{ name = "questtracker", x = 10, y = 44, w = 440, h = 236,
		Window{ name = "slotpane", x = 0, y = 0, w = 170, h = 236,
			Window{ name = "slotscroller", x = 0, y = 0, w = 160, h = 10 } },
		Window{ name = "slotscrollwindow", x = 172, y = 0, w = 18, h = 236,
			Slider{ name = "slotscrollbar", x = 0, y = 0, w = 18, h = 236,
				railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
				railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
				sliderrollimage = "ui/slider_thumb_over.png" } },
		-- With nothing to do the whole panel says how a chore is found.
		Text{ name = "questtrackernone", x = 30, y = 60, w = 370, h = 120, label = "questtracker_none",
			flags = kHAlignCenter, font = { "fonts/default.mvec", 15, kInk } },
		Window( results ),
	},
	Button{ name = "questtrackerclose", x = kCenter, y = 302, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseQuestTracker() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
