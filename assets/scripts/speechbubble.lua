-- The speech bubble's windows, built in the window the world opens for it: the bubble's pieces behind the
-- text, the text the world fills and places over the speaker, and a screen-wide "click" that closes it.

local kInk = Color( 52, 40, 28 )

Window{ name = "speechbubble", x = 0, y = 0, w = 800, h = 600,
	SpeechBubbleBackground{ name = "speechbubblebackground", x = 0, y = 0, w = 800, h = 600 },
	Text{ name = "speechtext", x = 0, y = 0, w = 180, h = 120, label = "#",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 15, kInk } },
	Button{ name = "click", x = 0, y = 0, w = 800, h = 600,
		command = function() CloseSpeechBubble() end },
}()
