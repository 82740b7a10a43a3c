-- What both visits share: walking to things in the village as a player does, reading the bag, and the player's
-- saved state in one line, so that the second visit can be held against the first.

-- Waits until the player (or the thing of Where's kind) has stood still for a few frames, or the frames run out.
function WaitStill( frames, kind )
	local still, lastX, lastY = 0, nil, nil
	for i = 1, frames or 900 do
		local x, y = Where( kind or "player" )
		if x == lastX and y == lastY then
			still = still + 1
			if still >= 6 then return true end
		else
			still = 0
		end
		lastX, lastY = x, y
		WaitFrames( 1 )
	end
	return false
end

-- True when a drop on the world point reaches the world: it is on screen and no window covers it. A click
-- passes through labels, pictures and plain frames to what lies behind them, which must be the world: a label on a HUD
-- button presses the button.
function ClearAt( x, y, forClick )
	local over, pressed = WindowAt( x, y )
	if forClick then return pressed == "game_win" end
	return over == "game_win" or over == "uihud"
end

-- The dialogs and floating windows now open, for the reasons of failed steps.
function OpenWindows()
	local open = {}
	for _, name in ipairs{ "rewardcontinue", "speechbubble", "pausequit", "inventorywindow", "shopmenu_window",
			"seedmenu_window", "craftmenu", "stablemenu_window", "questtracker" } do
		if IsShown( name ) then open[ #open + 1 ] = name end
	end
	return #open > 0 and table.concat( open, "," ) or "none"
end

-- Closes a reward dialog, a villager's speech (a stroll's click may land on a villager) or the workbench: the
-- world takes no clicks under them. The speech takes its click once its text is out.
function Dismiss()
	TalkUntil( function()
		return not IsShown( "rewardcontinue" ) and not IsShown( "craftclose" ) and not IsShown( "speechbubble" )
	end, 600 )
end

-- The index of the building standing at world x (as Where answers it), or nil.
function BuildingAt( x )
	for i = 0, CountOf( "building" ) - 1 do
		if math.abs( Where( "building", i ) - x ) < 10 then return i end
	end
end

-- Where the next stretch of a walk towards the world point ends: at most 250 by 180 pixels on towards it, on bare
-- ground. When the last stretch got nowhere (water, a tree, or a click that went to something lying there),
-- turnAside (the stretch's number) turns this one aside, one way or the other by turns.
function StretchTowards( x, y, turnAside )
	local px, py = Where( "player" )
	local dx, dy = x - px, y - py
	if turnAside then
		local turn = ( turnAside % 2 == 0 ) and 1.1 or -1.1
		dx, dy = dx * math.cos( turn ) - dy * math.sin( turn ), dx * math.sin( turn ) + dy * math.cos( turn )
	end
	local k = math.min( 1, 250 / math.max( math.abs( dx ), 1 ), 180 / math.max( math.abs( dy ), 1 ) )
	-- A stretch ends on bare ground short of a HUD button, a window or a thing of the world rather than
	-- clicking it: a click on a building walks the player to its door and opens its menu over the way.
	local function Walkable( wx, wy ) return ClearAt( wx, wy, true ) and GroundAt( wx, wy ) end
	while k > 0.1 and not Walkable( px + dx * k, py + dy * k ) do k = k * 0.6 end
	local tx, ty = px + dx * k, py + dy * k
	if k <= 0.1 then
		-- Nothing on the way can be clicked (the thing lies under the HUD where the view stops at the
		-- level's edge): a stretch sideways moves the view until it comes out, towards the thing's side
		-- first, since the view follows the player only away from the edge.
		local sx, sy = dx < 0 and -1 or 1, dy < 0 and -1 or 1
		for _, side in ipairs( { { 200 * sx, 0 }, { 0, 150 * sy }, { -200 * sx, 0 }, { 0, -150 * sy } } ) do
			if Walkable( px + side[ 1 ], py + side[ 2 ] ) then
				tx, ty = px + side[ 1 ], py + side[ 2 ]
				break
			end
		end
	end
	return tx, ty
end

-- Clicks the thing (see Where) once it is on screen and clear of windows, walking towards it a stretch at a
-- time while it is not; with patience, waits up to that many frames for what stands in front of it to go.
function ClickThing( kind, name, patience )
	local stuck = false
	Dismiss()
	for stretch = 1, 12 do
		local x, y = Where( kind, name )
		if not x then return false, kind .. " " .. tostring( name ) .. " is not in the village" end
		if ClearAt( x, y, true ) then
			-- Something standing in front of it (a villager and the bubble over her head) would take a click
			-- at its middle: another point of it, or, with patience, a moment for that to move on. In the end
			-- a player clicks the middle.
			for wait = 0, ( patience or 0 ), 30 do
				local cx, cy = ClickPoint( kind, name )
				if cx and ClearAt( cx, cy, true ) then
					if wait > 0 then Log( kind .. " " .. tostring( name ) .. " was covered for " .. wait .. " frames" ) end
					ClickWorld( cx, cy )
					return true
				end
				if wait + 30 > ( patience or 0 ) then break end
				Dismiss()
				WaitFrames( 30 )
				x, y = Where( kind, name )
				if not x then return false, kind .. " " .. tostring( name ) .. " is not in the village" end
			end
			ClickWorld( x, y )
			return true
		end
		Dismiss()
		-- The stable's menu, left open, covers the way on.
		if IsShown( "stablemenuclose" ) then
			Press( "stablemenuclose" )
			WaitFrames( 30 )
		end
		local px, py = Where( "player" )
		local tx, ty = StretchTowards( x, y, stuck and stretch )
		if not ClickWorld( tx, ty ) then return false, "no way towards " .. kind end
		WaitStill()
		local nx, ny = Where( "player" )
		stuck = math.abs( nx - px ) + math.abs( ny - py ) < 20
	end
	local x, y = Where( kind, name )
	local over = x and WindowAt( x, y )
	local px, py = Where( "player" )
	return false, kind .. " " .. tostring( name ) .. " at " .. tostring( x ) .. "," .. tostring( y ) ..
		" stayed off screen or under " .. tostring( over ) .. "; the player stands at " .. px .. "," .. py ..
		"; open: " .. OpenWindows()
end

-- How many of the item the bag holds, as the store has it.
function BagCount( item )
	local count = 0
	for i = 0, PrefInt( "inv_bags", 0 ) - 1 do
		local name = string.match( PrefString( "inv_item_" .. i, "" ), "^([^:]*)" )
		if name == item then count = count + PrefInt( "inv_count_" .. i, 0 ) end
	end
	return count
end

-- How many of a kind Where finds.
function CountOf( kind )
	local n = 0
	while Where( kind, n ) do n = n + 1 end
	return n
end

-- Walks to every piece of loot lying about and picks it up; answers the names picked up, or false and why.
function PickUpLoot( frames )
	local picked = {}
	for tries = 1, 12 do
		local x, y, name = Where( "loot", 0 )
		if not x then return picked end
		local before = CountOf( "loot" )
		local ok, why = ClickThing( "loot", 0, 600 )
		-- Loot fades when left lying, and the player may pass over it on the way: gone is no failure.
		if not ok and CountOf( "loot" ) >= before then return false, why end
		local gone = false
		for i = 1, frames or 600 do
			if CountOf( "loot" ) < before then gone = true break end
			WaitFrames( 1 )
		end
		if gone then picked[ #picked + 1 ] = name end
	end
	if Where( "loot", 0 ) then return false, "loot still lies about" end
	return picked
end

-- How many reward dialogs the scenario has closed: a walk's Dismiss may close one that a step waits for.
gRewardsClosed = 0

-- Closes what the villagers and the quests put up (speech, the reward dialog) until done() answers true.
function TalkUntil( done, frames )
	for i = 1, frames or 1200 do
		if done() then return true end
		if IsShown( "rewardcontinue" ) then
			gRewardsClosed = gRewardsClosed + 1
			Press( "rewardcontinue" )
		elseif IsShown( "craftclose" ) then
			Press( "craftclose" )
		elseif IsShown( "speechbubble" ) and IsShown( "click" ) then
			Press( "click" )
		else
			WaitFrames( 1 )
		end
	end
	return false
end

-- The player's state as the store holds it: money, bag, recipes, clothing, the stable's animals and the
-- current pet, plots, shop levels, quests, medals and finished tutorials.
function SavedState()
	local parts = { "money=" .. PrefInt( "inv_money", -1 ) }
	local bag = {}
	for i = 0, PrefInt( "inv_bags", 0 ) - 1 do
		bag[ #bag + 1 ] = PrefString( "inv_item_" .. i, "?" ) .. "x" .. PrefInt( "inv_count_" .. i, 0 )
	end
	parts[ #parts + 1 ] = "bag=" .. table.concat( bag, "," )
	local recipes = {}
	for i = 0, PrefInt( "inv_recipes", 0 ) - 1 do
		recipes[ #recipes + 1 ] = PrefString( "inv_recipes_" .. i, "?" )
	end
	parts[ #parts + 1 ] = "recipes=" .. table.concat( recipes, "," )
	local clothing = {}
	for slot = 0, 11 do
		for j = 0, PrefInt( "inv_clothing_" .. slot, 0 ) - 1 do
			clothing[ #clothing + 1 ] = slot .. ":" .. PrefString( "inv_clothing_" .. slot .. "_name_" .. j, "?" )
		end
	end
	parts[ #parts + 1 ] = "clothing=" .. table.concat( clothing, "," ) .. "/" .. PrefString( "av_player_top", "" )
	local animals = {}
	for id = 1, PrefInt( "stable_size", 0 ) do
		animals[ #animals + 1 ] = PrefString( "animal_" .. id .. "_species", "?" )
	end
	parts[ #parts + 1 ] = "animals=" .. table.concat( animals, "," ) .. " pet=" .. PrefInt( "stable_current", -1 )
	local plots = {}
	for i = 0, 2 do
		plots[ #plots + 1 ] = PrefInt( "gar_grass_" .. i, 0 ) .. ":" .. PrefString( "gar_grass_" .. i .. "_type", "" ) ..
			":" .. PrefInt( "gar_grass_" .. i .. "_state", -1 )
	end
	parts[ #parts + 1 ] = "plots=" .. table.concat( plots, "," )
	local shops = {}
	for i = 0, 3 do
		shops[ #shops + 1 ] = PrefInt( "shop_grass_" .. i .. "_level", 0 ) .. "/" .. PrefInt( "shop_grass_" .. i .. "_xp", 0 )
	end
	parts[ #parts + 1 ] = "shops=" .. table.concat( shops, "," )
	local quests = {}
	for _, quest in ipairs{ "q_intro", "q_apples", "q_final" } do
		quests[ #quests + 1 ] = quest .. "=" .. PrefInt( "quest_complete_" .. quest, 0 )
	end
	parts[ #parts + 1 ] = "quests=" .. table.concat( quests, "," )
	parts[ #parts + 1 ] = "medals=" .. PrefInt( "progress_medal_1", 0 ) .. PrefInt( "progress_medal_2", 0 )
	local tutorials = {}
	for _, tutorial in ipairs{ "walk", "garden", "dig", "feed", "sell", "quest" } do
		tutorials[ #tutorials + 1 ] = tutorial .. "=" .. PrefInt( "tutorial_tut_" .. tutorial, 0 )
	end
	parts[ #parts + 1 ] = "tutorials=" .. table.concat( tutorials, "," )
	return table.concat( parts, " " )
end

-- In the avatar creator: keeps the first choices page after page and confirms them.
function MakeLook()
	if not WaitShown( "createavatar_win", 300 ) then return false, "no avatar creator" end
	for page = 1, 13 do
		if not Press( "stepnext" ) then return false, "no step button on page " .. page end
	end
	if not WaitShown( "avatarconfirmyes", 120 ) then return false, "no confirmation" end
	Press( "avatarconfirmyes" )
	return true
end

-- Makes a new player from the main menu under the name, keeping the creator's first choices page after page
-- and confirming them, and waits for the village he is sent into.
function MakeNewPlayer( name )
	if not Press( "newplayer" ) then return false, "no New player button" end
	if not WaitShown( "playername", 120 ) then return false, "no name dialog" end
	Type( name )
	if not WaitShown( "nameok", 60 ) then return false, "the OK button stayed hidden" end
	Press( "nameok" )
	local made, why = MakeLook()
	if not made then return false, why end
	if not WaitShown( "game_win", 3000 ) then return false, "the new player was not sent into the village" end
end

-- Leaves the village through the pause menu for the main menu.
function BackToMenu()
	Key( 27 )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
end

-- Quits through the main menu's Quit, as a player would.
function QuitFromMenu()
	gScenarioStep = "quit"
	Press( "quit" )
	ExpectQuit( "quit", 600 )
end
