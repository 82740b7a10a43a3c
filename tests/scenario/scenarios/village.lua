-- What both visits share: walking to things in the village as a player does, and the player's saved state
-- in one line, so that the second visit can be held against the first.

-- Waits until the player has stood still for a few frames (or the frames run out).
function WaitStill( frames )
	local still, lastX, lastY = 0, nil, nil
	for i = 1, frames or 900 do
		local x, y = Where( "player" )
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

-- Clicks the thing (see Where) once it is on screen, walking towards it a stretch at a time while it is not.
function ClickThing( kind, name )
	for stretch = 1, 8 do
		local x, y = Where( kind, name )
		if not x then return false, kind .. " " .. tostring( name ) .. " is not in the village" end
		if ClickWorld( x, y ) then return true end
		local px, py = Where( "player" )
		local dx, dy = x - px, y - py
		local k = math.min( 1, 250 / math.max( math.abs( dx ), 1 ), 180 / math.max( math.abs( dy ), 1 ) )
		if not ClickWorld( px + dx * k, py + dy * k ) then return false, "no way towards " .. kind end
		WaitStill()
	end
	return false, kind .. " " .. tostring( name ) .. " stayed off screen"
end

-- Closes what the villagers and the quests put up (speech, the reward dialog) until done() answers true.
function TalkUntil( done, frames )
	for i = 1, frames or 1200 do
		if done() then return true end
		if IsShown( "rewardcontinue" ) then
			Press( "rewardcontinue" )
		elseif IsShown( "speechbubble" ) and IsShown( "click" ) then
			Press( "click" )
		else
			WaitFrames( 1 )
		end
	end
	return false
end

-- The player's state as the store holds it: money, bag, recipes, plots, shop levels, quests and medals.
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
	return table.concat( parts, " " )
end
