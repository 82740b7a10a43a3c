-- The social page: the player's login state, the actions and the rotating feed of friends' news.

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

local function SocialButton( name, x, y, caption, visible )
	return Button{ name = name, x = x, y = y, w = 130, h = 34, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseWindow( name ) end,
		Text{ name = "label", x = 0, y = 0, w = 130, h = 34, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

local loggedIn = Facebook_IsLoggedIn()

Window{ name = "socialpage", x = kCenter, y = kCenter, w = 600, h = 420,
	FBBitmap{ name = "socialbackdrop", x = 0, y = 0, w = 600, h = 420, image = "facebook/game/facebook_background" },
	Text{ name = "socialtitle", x = kCenter, y = 12, w = 560, h = 34, label = "#Friends of the Glen",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 28, Color( 90, 60, 30 ) } },
	Text{ name = "socialstatus", x = kCenter, y = 50, w = 560, h = 26,
		label = "#" .. ( loggedIn and "You are logged in." or "You are not logged in." ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } },

	SocialButton( "login", 30, 90, "Log in" ),
	SocialButton( "post", 30, 134, "Post news" ),
	SocialButton( "friends", 30, 178, "Friends" ),
	SocialButton( "logout", 30, 222, "Log out" ),
	SocialButton( "done", 30, 350, "Done" ),

	-- The friends' news: the name, the caption and the message beside the poster's picture.
	FBUI_FriendFeed{ name = "socialfeed", x = 190, y = 90, w = 380, h = 200, timer = 6000, fadetime = 800,
		maxfeeds = 10, picx = 40, picy = 40, picwidth = 64, picheight = 64,
		nametruncatelines = 1, titletruncatelines = 1, commenttruncatelines = 3,
		Text{ name = "friendfeed_friendname", x = 84, y = 8, w = 290, h = 24, label = "#",
			font = { "fonts/default.mvec", 18, Color( 90, 60, 30 ) } },
		Text{ name = "friendfeed_friendtitle", x = 84, y = 34, w = 290, h = 24, label = "#",
			font = { "fonts/default.mvec", 15, kInk } },
		Text{ name = "friendfeed_friendcomment", x = 84, y = 60, w = 290, h = 70, label = "#",
			font = { "fonts/default.mvec", 15, kInk } } },
	Text{ name = "feedstatus", x = 190, y = 300, w = 380, h = 24, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, kInk } },

	-- Sparkles over the title, drawn flipped (sprite flag 2) so they fall the other way.
	FBFXWindow{ name = "socialfx", x = 0, y = 0, w = 1, h = 1, fx = "fx/hatch.lua", posx = 400, posy = 110,
		spriteflags = 2 },
}()
