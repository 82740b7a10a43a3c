-- The social pages of the sample content: log in through the social network's page, post news with a
-- response window, pick friends, and watch the friends' feed. Reached from the engine demo pages when the
-- setting "facebook" is on; every dialog has a close button.

local kInk = Color( 40, 36, 30 )

-- Where the response windows report; the page that opened them shows the outcome.
function OnFBResponseReceived()
	gSocialOutcome = "ok"
	SetLabel( "socialstatus", "The social network answered." )
end

function OnFBProtocolError( code )
	gSocialOutcome = "refused"
	SetLabel( "socialstatus", "The social network refused (error " .. tostring( code ) .. ")." )
end

function OnFBNetworkError()
	gSocialOutcome = "network"
	SetLabel( "socialstatus", "The social network could not be reached." )
end

-- The friend feed's reports.
function Facebook_FriendFeed_Start()
	SetLabel( "feedstatus", "Asking for your friends' news..." )
end

function Facebook_FriendFeed_Stop()
	SetLabel( "feedstatus", "Log in to see your friends' news." )
end

function Facebook_FriendFeed_Connecting( connecting )
	SetLabel( "feedstatus", connecting and "Connecting..." or "" )
end

function Facebook_FriendFeed_Error()
	SetLabel( "feedstatus", "Your friends' news could not be fetched." )
end

-- The medal popup asks for a post about the medal: the post dialog opens with its name.
function InjectFacebookPost( post, dialog )
	gSocialPendingPost = post
end

local function RunSocialDialog( file )
	local id = PushModal( file )
	ReadFile( file )
	DoFitToChildren()
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end

-- The login page until it ends or the dialog is closed; a login that worked is kept for this player.
function RunSocialLogin()
	local id = PushModal( "sociallogin" )
	ReadFile( "scripts/facebook/login.lua" )
	DoFitToChildren()
	Facebook_StartLogin( 620, 16 )
	local outcome = 0
	while outcome == 0 do
		local m = WaitForMessage( 100, true )
		if m ~= nil and m.type == kModalClosed and m.name == id then
			Facebook_StopLogin()
			return
		end
		outcome = Facebook_UpdateLogin()
	end
	Facebook_StopLogin()
	if outcome == 1 then
		Facebook_SaveCurrentUser()
		CommitQueuedSaves()
		SetLabel( "socialstatus", "You are logged in." )
	else
		SetLabel( "socialstatus", "The login did not finish." )
	end
	WaitForCloseMessage( id )
end

-- A news post and its response window.
function RunSocialPost()
	gSocialOutcome = nil
	local medal = gSocialPendingPost
	gSocialPendingPost = nil
	local message = medal and ( "I earned the medal " .. medal .. " in Thistledown Glen!" )
		or "I am tending my garden in Thistledown Glen."
	gSocialRequest = Facebook_PostNewsStream( message, {
		name = "Thistledown Glen",
		caption = "A quiet valley of gardens, pets and friends",
		action_links = "[{\"text\":\"Visit the glen\",\"href\":\"https://thistledown.example/\"}]",
	} )
	RunSocialDialog( "scripts/facebook/post.lua" )
	Facebook_RemoveRequest( gSocialRequest )
end

-- The friend list: a response window waits for it, then the picker offers one choice per friend.
function RunSocialFriends()
	gSocialOutcome = nil
	gSocialRequest = Facebook_FriendList( { "name", "pic_small" } )
	gSocialWaitOnly = true
	RunSocialDialog( "scripts/facebook/post.lua" )
	gSocialWaitOnly = nil
	if gSocialOutcome == "ok" then
		gSocialChosen = nil
		RunSocialDialog( "scripts/facebook/friends.lua" )
	end
	Facebook_RemoveRequest( gSocialRequest )
end

-- One choice per friend, built inside the picker's container.
function MakeFriendChoices()
	for i = 0, Facebook_FriendPicker_NumFriends() - 1 do
		local name = Facebook_FriendPicker_GetField( i, "name" )
		Window{ name = "friend" .. i, x = 0, y = i * 44, w = 300, h = 40,
			FBUI_Image{ name = "picture" .. i, x = 4, y = 4, w = 32, h = 32,
				url = Facebook_FriendPicker_GetField( i, "pic_small" ) },
			Button{ name = "pick" .. i, x = 44, y = 4, w = 240, h = 32,
				command = function() gSocialChosen = name SetLabel( "socialstatus", "You chose " .. name .. "." ) end,
				Text{ name = "label", x = 0, y = 0, w = 240, h = 32, label = "#" .. name,
					flags = kHAlignLeft + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } } } }()
	end
end

-- The social page until its "Done" button; answers "shown".
function RunSocialPages()
	while true do
		local choice = RunSocialDialog( "scripts/facebook/socialpage.lua" )
		if choice == "login" then
			RunSocialLogin()
		elseif choice == "post" then
			RunSocialPost()
		elseif choice == "friends" then
			RunSocialFriends()
		elseif choice == "logout" then
			Facebook_LogoutCurrentUser()
			CommitQueuedSaves()
		else
			return "shown"
		end
	end
end

-- The demo chain's entry: skipped unless the social layer is on.
function RunSocialDemo()
	if not IsFacebookEnabled or not IsFacebookEnabled() then
		return nil
	end
	return RunSocialPages()
end
