-- The return visit, on the folders the first visit left: the player and all he did are still there, he enters
-- the village where he left it, hears what grew while he was away, finds both animals and his chores as they
-- were and quits through the menus again.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "player kept", function()
	if Eval( "GetNumUsers()" ) ~= "1" then return false, "players: " .. tostring( Eval( "GetNumUsers()" ) ) end
	Log( "player kept at " .. PrefInt( "player_pos_x", -1 ) .. ", " .. PrefInt( "player_pos_y", -1 ) )
	Log( "state " .. SavedState() )
end )

Step( "enter the village", function()
	Press( "play" )
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
	WaitFrames( 30 )
end )

-- The carrot planted last ripened while the player was away: the first update says so.
Step( "the garden grew while away", function()
	for i = 1, 300 do
		for _, text in ipairs( FloatingTexts() ) do
			if string.find( text, "is ready", 1, true ) then
				for n = 0, CountOf( "plot" ) - 1 do
					if select( 3, Where( "plot", n ) ) == "ready" then return true end
				end
				return false, "a note without a ripe plot: " .. text
			end
		end
		WaitFrames( 1 )
	end
	return false, "nothing was announced"
end )

-- The cat he started with and the animal he hatched, which follows him.
Step( "animals kept", function()
	if Eval( "NumPets()" ) ~= "2" then return false, "animals: " .. tostring( Eval( "NumPets()" ) ) end
	if Eval( "GetCurrentPetIndex()" ) ~= "1" then return false, "the pet is animal " .. tostring( Eval( "GetCurrentPetIndex()" ) ) end
	local hatched = PrefString( "animal_2_species", "" )
	if Eval( "GetPetSpecies()" ) ~= hatched then
		return false, "the pet is a " .. tostring( Eval( "GetPetSpecies()" ) ) .. ", not the " .. hatched
	end
	if not Where( "pet" ) then return false, "no pet follows the player" end
end )

-- The finished chores stay finished and the rest stay open. Silas's chore, which follows the apples, may be
-- finished too: a dig can bring his iron before the first visit ends, and any meeting with him then ends it.
Step( "chores kept", function()
	local stored = 0
	local quests = { "q_intro", "q_apples", "q_final", "q_key", "q_owl" }
	for _, quest in ipairs( quests ) do
		stored = stored + PrefInt( "quest_complete_" .. quest, 0 )
	end
	if PrefInt( "quest_complete_q_apples", 0 ) ~= 1 then return false, "the apple chore is not finished" end
	if Eval( "NumCompleteQuests()" ) ~= tostring( stored ) then
		return false, "finished chores: " .. tostring( Eval( "NumCompleteQuests()" ) ) .. " of " .. stored .. " kept"
	end
	if Eval( "NumIncompleteQuests()" ) ~= tostring( #quests - stored ) then
		return false, "open chores: " .. tostring( Eval( "NumIncompleteQuests()" ) )
	end
end )

Step( "back to the menu", BackToMenu )

QuitFromMenu()
