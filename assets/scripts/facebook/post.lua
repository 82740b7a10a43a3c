-- The waiting dialog of a post or a friend list: its response window reports the service's answer once.

local kInk = Color( 40, 36, 30 )

Window{ name = "postpanel", x = kCenter, y = kCenter, w = 360, h = 160,
	Bitmap{ name = "postbackdrop", x = 0, y = 0, image = "ui/panel_360x160.png" },
	Text{ name = "socialstatus", x = kCenter, y = 30, w = 320, h = 50,
		label = "#" .. ( gSocialWaitOnly and "Asking for your friends..." or "Posting your news..." ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
	FBUI_Response{ name = "postresponse", requestid = gSocialRequest, removerequest = false },
	Button{ name = "postclose", x = kCenter, y = 100, w = 120, h = 34,
		graphics = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" },
		command = function() CloseWindow( "closed" ) end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 34, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}()

-- The friend list goes on to the picker by itself once it has arrived.
if gSocialWaitOnly then
	local previous = OnFBResponseReceived
	function OnFBResponseReceived()
		OnFBResponseReceived = previous
		previous()
		CloseWindow( "ok" )
	end
end
