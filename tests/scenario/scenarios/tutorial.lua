-- The tutorial guides a new player: the first tip asks him to walk, walking finishes that step, and the skip
-- button passes over the garden step to the next one.
local kEscape = 27

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function()
	if not Press( "newplayer" ) then return false, "no New player button" end
	if not WaitShown( "playername", 120 ) then return false, "no name dialog" end
	Type( "Pupil" )
	if not WaitShown( "nameok", 60 ) then return false, "the OK button stayed hidden" end
	Press( "nameok" )
	-- The new player keeps the creator's first choices, page after page, and confirms them.
	if not WaitShown( "createavatar_win", 300 ) then return false, "no avatar creator" end
	for page = 1, 13 do
		if not Press( "stepnext" ) then return false, "no step button on page " .. page end
	end
	if not WaitShown( "avatarconfirmyes", 120 ) then return false, "no confirmation" end
	Press( "avatarconfirmyes" )
	if not WaitShown( "mainmenu", 300 ) then return false, "the menu did not come back" end
end )

Step( "enter the village", function()
	Press( "play" )
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
end )

Step( "the first tip", function()
	if not WaitFor( "gTutorialTips ~= nil", 600 ) then return false, "the game was not told of a tip" end
	if not WaitShown( "skiptutorial", 60 ) then return false, "the skip button stayed hidden" end
end )

Step( "walk", function()
	local cx, cy = ViewCentre()
	if not ClickWorld( cx + 100, cy + 30 ) then return false, "the point is not on screen" end
	WaitFrames( 400 )
	if PrefInt( "tutorial_tut_walk", 0 ) ~= 1 then return false, "the walking step is not done" end
end )

Step( "skip the garden", function()
	-- The walking step's tips, then the garden's.
	if not WaitFor( "gTutorialTips >= 3", 600 ) then return false, "no garden tip" end
	if not WaitShown( "skiptutorial", 60 ) then return false, "the skip button stayed hidden" end
	local tips = Eval( "gTutorialTips" )
	Press( "skiptutorial" )
	WaitFrames( 30 )
	if PrefInt( "tutorial_tut_garden", 0 ) ~= 1 then return false, "the garden step was not skipped" end
	-- The tutorial starts over, passes the finished steps and shows the next one.
	if not WaitFor( "gTutorialTips > " .. tips, 600 ) then return false, "no tip after the skip" end
end )

Step( "back to the menu", function()
	Key( kEscape )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
end )

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
