-- The friend picker: one choice per friend in a scrolling pane, with the friends' small pictures.

local kInk = Color( 40, 36, 30 )

Window{ name = "friendspanel", x = kCenter, y = kCenter, w = 380, h = 400,
	Bitmap{ name = "friendsbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Text{ name = "friendstitle", x = kCenter, y = 12, w = 340, h = 30, label = "#Choose a friend",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Text{ name = "socialstatus", x = kCenter, y = 300, w = 340, h = 26, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, kInk } },
	FBUI_FriendPicker{ name = "friendpicker", x = 20, y = 50, w = 340, h = 240, requestid = gSocialRequest,
		container = "friendscroller", scrollpane = "friendpane",
		FBUI_ScrollPane{ name = "friendpane", x = 0, y = 0, w = 340, h = 240, pagebuttonamount = 44,
			Window{ name = "window", x = 0, y = 0, w = 310, h = 240,
				Window{ name = "friendscroller", x = 0, y = 0, w = 300, h = 1 } },
			Slider{ name = "scrollbar", x = 314, y = 0, w = 20, h = 240,
				railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
				railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
				sliderrollimage = "ui/slider_thumb_over.png" } } },
	Button{ name = "friendsclose", x = kCenter, y = 340, w = 120, h = 34,
		graphics = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" },
		command = function() CloseWindow( "closed" ) end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 34, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}()
