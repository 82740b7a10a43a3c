-- The text demo page: texts from the string table in several faces, sizes, colours and alignments, with
-- markup for colour, outline, bold, italic, underline and a link, and a paragraph that scrolls through a
-- clipping box.

local kWhite = Color( 255, 255, 255 )

Window{ name = "textdemopanel", x = kCenter, y = kCenter, w = 640, h = 440,
	Text{ name = "textdemotitle", x = kCenter, y = 12, w = 600, h = 48, label = "TEXTDEMO_TITLE",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 32, Color( 255, 230, 150 ) } },
	Text{ name = "textdemored", x = 20, y = 70, w = 600, h = 28, label = "TEXTDEMO_RED",
		font = { "fonts/default.mvec", 20, kWhite } },
	Text{ name = "textdemoright", x = 20, y = 104, w = 600, h = 32, label = "TEXTDEMO_RIGHT",
		flags = kHAlignRight, font = { "fonts/spartan.mvec", 24, Color( 40, 60, 120 ) } },
	Text{ name = "textdemostyles", x = 20, y = 142, w = 600, h = 26, label = "TEXTDEMO_STYLES",
		font = { "fonts/default.mvec", 18, kWhite } },
	Text{ name = "textdemolink", x = 20, y = 172, w = 600, h = 26, label = "TEXTDEMO_LINK",
		font = { "fonts/default.mvec", 18, kWhite } },
	-- The link presses this button; it has no looks of its own.
	Button{ name = "textdemomore", x = 0, y = 0, w = 1, h = 1,
		command = function() CloseWindow( "link" ) end },
	-- The paragraph window is taller than its box; moving it up scrolls it, the box clips it.
	Window{ name = "textdemoscroll", x = 20, y = 210, w = 600, h = 72,
		Text{ name = "textdemoparagraph", x = 0, y = 0, w = 600, h = 300, label = "TEXTDEMO_PARAGRAPH",
			font = { "fonts/serif.mvec", 16, Color( 230, 230, 230 ) } },
	},
	Text{ name = "textdemofooter", x = kCenter, y = kMax - 40, w = 600, h = 24, label = "TEXTDEMO_FOOTER",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, Color( 180, 180, 180 ) } },
}()

-- How far the paragraph has scrolled after the given milliseconds: 25 pixels a second over 100 pixels,
-- which brings its last lines into the box, then from the top again. (The window script's state has no math library.)
function TextDemoScrollOffset( elapsed )
	local steps = ( elapsed - elapsed % 40 ) / 40
	return steps % 100
end

-- Runs the page until a click or a key press, the link, or its time (the setting "demoseconds", 5 by
-- default); answers "shown" or "link".
function RunTextDemoDialog( id )
	local seconds = tonumber( GetConfig( "demoseconds", "5" ) ) or 5
	local start = GetTimer()
	local deadline = start + seconds * 1000
	while GetTimer() < deadline do
		local wait = deadline - GetTimer()
		if wait > 40 then
			wait = 40
		end
		local m = WaitForMessage( wait, true )
		if m ~= nil then
			if m.type == kPressAnyKey then
				break
			end
			if m.type == kModalClosed and m.name == id then
				local answer = gReturnValue
				gReturnValue = nil
				return answer
			end
		end
		SetPosition( "textdemoparagraph", 0, -TextDemoScrollOffset( GetTimer() - start ) )
	end
	CloseWindow( "shown" )
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end
