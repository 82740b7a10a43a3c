-- The first visit: a new player is made from the main menu and builds the avatar page by page, confirming it;
-- he enters the village, walks, talks to Molly through the first chore to its medal and leaves through the
-- pause menu and the main menu's Quit, as a player would.
local kEscape = 27
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function()
	if not Press( "newplayer" ) then return false, "no New player button" end
	if not WaitShown( "playername", 120 ) then return false, "no name dialog" end
	Type( "Scenario" )
	if not WaitShown( "nameok", 60 ) then return false, "the OK button stayed hidden" end
	Press( "nameok" )
	if not WaitShown( "createavatar_win", 300 ) then return false, "no avatar creator" end
	if Eval( "GetNumUsers()" ) ~= "1" then return false, "players: " .. tostring( Eval( "GetNumUsers()" ) ) end
end )

Step( "make the avatar", function()
	Press( "avatarmale" )
	WaitFrames( 2 )
	-- On every page the second choice, where there is one, then on to the next page.
	for page = 1, 13 do
		if IsShown( "slot1" ) then
			Press( "slot1" )
			WaitFrames( 2 )
		end
		if not Press( "stepnext" ) then return false, "no step button on page " .. page end
		WaitFrames( 2 )
	end
	if not WaitShown( "avatarconfirmyes", 120 ) then return false, "no confirmation" end
	Press( "avatarconfirmyes" )
	if not WaitShown( "mainmenu", 300 ) then return false, "the menu did not come back" end
	if PrefInt( "gender", -1 ) ~= 1 then return false, "the look was not saved" end
	if PrefString( "av_player_skin", "" ) == "" then return false, "no skin was saved" end
	Log( "the hair is " .. PrefString( "av_player_hair", "" ) )
end )

Step( "enter the village", function()
	Press( "play" )
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
	WaitFrames( 30 )
end )

Step( "walk", function()
	local x, y = PrefInt( "player_pos_x", -1 ), PrefInt( "player_pos_y", -1 )
	Log( "player starts at " .. x .. ", " .. y )
	local cx, cy = ViewCentre()
	if not ClickWorld( cx + 120, cy + 40 ) then return false, "the point is not on screen" end
	if not WaitStill() then return false, "the player did not stop" end
end )

-- Molly greets the newcomer: the first chore ends when her speech is closed, and it wins the first medal.
Step( "first chore", function()
	local money = tonumber( Eval( "GetMoney()" ) )
	local ok, why = ClickThing( "npc", "molly" )
	if not ok then return false, why end
	local spoke = false
	local ended = TalkUntil( function()
		spoke = spoke or IsShown( "speechbubble" )
		return PrefInt( "quest_complete_q_intro", 0 ) == 1
	end, 1800 )
	if not spoke then return false, "Molly did not speak" end
	if not ended then return false, "the welcome did not end" end
	if PrefInt( "progress_medal_1", 0 ) ~= 1 then return false, "no first medal" end
	if tonumber( Eval( "GetMoney()" ) ) ~= money + 10 then return false, "the reward was not paid" end
	WaitStill( 120 )
end )

Step( "back to the menu", function()
	Key( kEscape )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
	local x, y = PrefInt( "player_pos_x", -1 ), PrefInt( "player_pos_y", -1 )
	if x == 1200 and y == 520 then return false, "the walk was not saved" end
	Log( "player left at " .. x .. ", " .. y )
	Log( "state " .. SavedState() )
end )

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
