-- The first visit: Play with no player asks for a name first; a new player is made from the main menu and builds
-- the avatar page by page, confirming it; he enters the village, walks, talks to Molly through the first chore
-- to its medal, which brings the animals, and plays the glen's loop: Molly asks for apples, his pet befriends a
-- wild animal and he picks up its egg, hatches it at the stable and takes the young animal along, feeds it, has
-- it dig a lump, grows carrots, sells one at the general store and buys a recipe there, picks apples, cooks a
-- pie and brings Molly her apples. He leaves through the pause menu and the main menu's Quit, as a player would.
local kEscape = 27
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

-- Play before there is any player makes one first: it asks the name, and Cancel leads back to the menu.
Step( "play with no player", function()
	if not Press( "play" ) then return false, "no Play button" end
	if not WaitShown( "playername", 120 ) then
		return false, "no name dialog" .. ( IsShown( "game_win" ) and ": the village opened with no player" or "" )
	end
	if Eval( "GetNumUsers()" ) ~= "0" then return false, "a player was made before a name was given" end
	Press( "namecancel" )
	if not WaitShown( "mainmenu", 120 ) then return false, "Cancel did not lead back to the menu" end
	if Eval( "GetNumUsers()" ) ~= "0" then return false, "a cancelled name made a player" end
end )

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
	-- The body chosen is the one marked.
	if Eval( "GetButtonToggleState( 'avatarmale' )" ) ~= "true" or
		Eval( "GetButtonToggleState( 'avatarfemale' )" ) ~= "false" then
		return false, "the Boy tab is not the one marked"
	end
	-- On every page the second choice, where there is one, then on to the next page.
	for page = 1, 13 do
		if page == 2 and not IsShown( "slot1" ) then return false, "the Eyes page offers one choice" end
		if IsShown( "slot1" ) then
			Press( "slot1" )
			WaitFrames( 2 )
		end
		if not Press( "stepnext" ) then return false, "no step button on page " .. page end
		WaitFrames( 2 )
	end
	if not WaitShown( "avatarconfirmyes", 120 ) then return false, "no confirmation" end
	Press( "avatarconfirmyes" )
	if not WaitShown( "game_win", 3000 ) then return false, "the new player was not sent into the village" end
	if PrefInt( "gender", -1 ) ~= 1 then return false, "the look was not saved" end
	if PrefString( "av_player_skin", "" ) == "" then return false, "no skin was saved" end
	Log( "the hair is " .. PrefString( "av_player_hair", "" ) )
end )

Step( "enter the village", function()
	WaitFrames( 30 )
	if not Where( "pet" ) then return false, "the new player has no pet" end
	-- The pet's panel lies behind all its meters and collar slots.
	local left, top, right, bottom = WindowRect( "pethudback" )
	if not left then return false, "the pet's panel is not shown" end
	for _, name in ipairs{ "pet_dig", "pet_climb", "pet_energy", "pet_energy_level", "collarslot1" } do
		local l, t, r, b = WindowRect( name )
		if l and ( l < left or t < top or r > right or b > bottom ) then
			return false, name .. " stands outside the pet's panel"
		end
	end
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

-- The first chore switched the animals, the lumps and the fruit on when it began.
Step( "the animals come", function()
	if PrefInt( "zoo_enabled", 0 ) ~= 1 then return false, "the first chore did not switch the animals on" end
	if PrefInt( "lumps_enabled", 0 ) ~= 1 or PrefInt( "forest_enabled", 0 ) ~= 1 then
		return false, "no lumps or fruit with the first chore"
	end
	for i = 1, 1800 do
		if Where( "wild", 0 ) then return true end
		WaitFrames( 1 )
	end
	return false, "no wild animal came"
end )

-- Molly's next chore: three apples for her pies.
Step( "apples asked", function()
	local ok, why = ClickThing( "npc", "molly" )
	if not ok then return false, why end
	local spoke = false
	if not TalkUntil( function()
		spoke = spoke or IsShown( "speechbubble" )
		return spoke and not IsShown( "speechbubble" )
	end, 1800 ) then return false, "Molly did not ask" end
	WaitStill( 120 )
end )

-- The pet coos at the easiest wild animal until it is befriended, and it leaves an egg of its kind. When the
-- pet gives up (the animal wandered off, or another came between them) the player clicks the animal again.
local kSpecies = { "cat", "rabbit", "owl" }
local eggsBefore = {}
local eggSpecies = nil

-- The egg among the loot lying about: its species, or nil.
local function EggLying()
	for n = 0, CountOf( "loot" ) - 1 do
		local x, y, name = Where( "loot", n )
		for _, species in ipairs( kSpecies ) do
			if name == species then return species end
		end
	end
end

Step( "befriend a wild animal", function()
	-- The garden lesson's tip is up, as it is for a newcomer: the village still takes his clicks.
	if not WaitFor( "gTutorialTips ~= nil and gTutorialTips >= 3", 1800 ) then return false, "no garden tip" end
	for _, species in ipairs( kSpecies ) do eggsBefore[ species ] = BagCount( species ) end
	local before = CountOf( "loot" )
	local charm = MeterValue( "pet_energy" )
	if not charm then return false, "the HUD shows no Charm bar" end
	local idle, hovered, cooed = 0, nil, false
	for i = 1, 5400 do
		if CountOf( "loot" ) > before then
			eggSpecies = EggLying()
			if not eggSpecies then return false, "the befriended animal left no egg" end
			Log( "the befriended animal left a " .. eggSpecies .. " egg" )
			break
		end
		local best, bestLevel, charmed = nil, nil, false
		for n = 0, CountOf( "wild" ) - 1 do
			local x, y, level, happiness = Where( "wild", n )
			charmed = charmed or happiness > 0
			if not bestLevel or level < bestLevel then best, bestLevel = n, level end
		end
		cooed = cooed or charmed
		idle = charmed and 0 or idle + 1
		if best and ( i == 1 or idle > 180 ) then
			local ok, why = ClickThing( "wild", best )
			if not ok then return false, why end
			idle = 0
		end
		-- Now and then the mouse rests on a wild animal until its hover text has said it can be befriended (a
		-- villager walking in front of it shows his own).
		local told = hovered and string.find( hovered, "befriend" )
		if not told and best and i % 30 == 1 then
			local x, y = ClickPoint( "wild", best )
			if x and ClearAt( x, y, true ) then
				Hover( x, y )
				WaitFrames( 1 )
				hovered = HoverText() or hovered
			end
		end
		WaitFrames( 1 )
	end
	if not eggSpecies then return false, "the animal was not befriended" end
	if not cooed then return false, "the befriended animal never showed a charm meter" end
	if not hovered or not string.find( hovered, "befriend" ) then
		return false, "no hover text over a wild animal: " .. tostring( hovered )
	end
	-- The pet's charm experience grows with the befriending: the HUD's Charm bar fills towards it.
	for i = 1, 300 do
		if MeterValue( "pet_energy" ) > charm then break end
		WaitFrames( 1 )
	end
	Log( "the Charm bar went from " .. charm .. " to " .. MeterValue( "pet_energy" ) .. "; the hover read: " .. hovered )
	if MeterValue( "pet_energy" ) <= charm then return false, "the Charm bar did not move" end
end )

-- The egg lying in the grass: one click on it walks the player there and puts it in the bag, with no second
-- click however long the walk.
Step( "loot picked up by one click", function()
	WaitFrames( 60 )
	local egg = nil
	for n = 0, CountOf( "loot" ) - 1 do
		if select( 3, Where( "loot", n ) ) == eggSpecies then egg = n end
	end
	if not egg then return false, "the " .. eggSpecies .. " egg is not lying about" end
	local ok, why = ClickThing( "loot", egg, 600 )
	if not ok then return false, why end
	for i = 1, 1800 do
		if BagCount( eggSpecies ) > eggsBefore[ eggSpecies ] then
			Log( "one click brought the " .. eggSpecies .. " egg into the bag" )
			return true
		end
		WaitFrames( 1 )
	end
	local px, py = Where( "player" )
	return false, "one click left the " .. eggSpecies .. " egg " .. ( EggLying() and "lying" or "gone, not in the bag" ) ..
		"; the player stands at " .. px .. "," .. py .. "; open: " .. OpenWindows()
end )

-- The egg is picked up with whatever else the animal left, and it is in the bag.
Step( "pick up the egg", function()
	WaitFrames( 60 )
	local picked, why = PickUpLoot()
	if not picked then return false, why end
	for i = 1, 120 do
		if BagCount( eggSpecies ) > eggsBefore[ eggSpecies ] then break end
		WaitFrames( 1 )
	end
	Log( "picked up " .. table.concat( picked, "," ) .. "; " .. eggSpecies .. " eggs in the bag: " ..
		BagCount( eggSpecies ) )
	if BagCount( eggSpecies ) ~= eggsBefore[ eggSpecies ] + 1 then
		return false, "the " .. eggSpecies .. " egg did not reach the bag (gone from the ground: " ..
			table.concat( picked, "," ) .. "; " .. string.match( SavedState(), "bag=%S*" ) .. ")"
	end
end )

-- The tutorial's garden tip waited while the pet befriended; the garden comes later today.
Step( "skip the garden tip", function()
	if not WaitFor( "gTutorialTips ~= nil and gTutorialTips >= 3", 1800 ) then return false, "no garden tip" end
	if not WaitShown( "skiptutorial", 600 ) then return false, "the skip button stayed hidden" end
	Press( "skiptutorial" )
	WaitFrames( 10 )
	if PrefInt( "tutorial_tut_garden", 0 ) ~= 1 then return false, "the garden step was not skipped" end
end )

-- At the stable: a nest bought, the befriended animal's egg dragged from the egg column into it, hatched, and
-- the young animal taken along as the pet.
Step( "hatch the egg at the stable", function()
	local stable = BuildingAt( 420 )
	if not stable then return false, "no stable" end
	local pets, money = tonumber( Eval( "NumPets()" ) ), tonumber( Eval( "GetMoney()" ) )
	local ok, why = ClickThing( "building", stable )
	if not ok then return false, why end
	if not WaitShown( "stablemenu_window", 1800 ) then return false, "the stable did not open" end
	WaitFrames( 30 )
	if not Press( "buynestbutton" ) then return false, "no nest to buy" end
	WaitFrames( 10 )
	if not WaitShown( "emptyslot", 60 ) then return false, "no nest after buying one" end
	Log( "the nest cost " .. ( money - tonumber( Eval( "GetMoney()" ) ) ) )
	local eggs = BagCount( eggSpecies )
	local slot = ItemWindow( eggSpecies, "eggmenu_window" )
	if not slot then return false, "no " .. eggSpecies .. " egg beside the nests" end
	if not DragFrom( slot .. "/eggsloticon" ) then return false, "the " .. eggSpecies .. " egg is not shown" end
	if not DropOn( "emptyslot" ) then return false, "the nest is not shown" end
	WaitFrames( 10 )
	if BagCount( eggSpecies ) ~= eggs - 1 then
		return false, "the " .. eggSpecies .. " egg did not go into the nest"
	end
	if tonumber( Eval( "NumPets()" ) ) ~= pets + 1 then return false, "the stable holds no new animal" end
	-- It hatches once its meter is full; its slot then offers to take it along.
	for i = 1, 3600 do
		if IsShown( "choose" ) and not IsShown( "incubating" ) then break end
		WaitFrames( 1 )
	end
	if IsShown( "incubating" ) then return false, "the egg did not hatch" end
	local current = Eval( "GetCurrentPetIndex()" )
	if not Press( "choose" ) then return false, "no button to take the animal along" end
	WaitFrames( 10 )
	if Eval( "GetCurrentPetIndex()" ) == current then return false, "the pet did not change" end
	Log( "the pet is now the " .. tostring( Eval( "GetPetSpecies()" ) ) )
	if Eval( "GetPetSpecies()" ) ~= eggSpecies then
		return false, "a " .. tostring( Eval( "GetPetSpecies()" ) ) .. " hatched from the " .. eggSpecies .. " egg"
	end
	Press( "stablemenuclose" )
	WaitFrames( 30 )
end )

-- The pet's notes say what it does: a dig asked of a resting pet waits, told so; a mood that gets better is told
-- as better, above the feeding's own note.
Step( "the pet's notes", function()
	local x, y = Where( "pet" )
	if not x then return false, "no pet" end
	local at = x .. ", " .. y
	local band = Eval( "gPetBand" ) or "0"
	Eval( "OnPetStartRest( " .. at .. " )" )
	Eval( "OnLumpClicked( " .. at .. ", 0, 1 )" )
	Eval( "OnPetEndRest( " .. at .. " )" )
	Eval( "OnPetStateChange( " .. at .. ", 2 )" )
	Eval( "OnPetStateChange( " .. at .. ", 1 )" )
	Eval( "( function() gPetBand = " .. band .. " end )()" )
	local notes = table.concat( FloatingTexts(), " | " )
	if not notes:find( "resting" ) then return false, "a resting pet's dig is not told: " .. notes end
	if not notes:find( "Feeling better" ) then return false, "a better mood is not told: " .. notes end
	if notes:find( "Getting tired" ) then return false, "a better mood is told as tired: " .. notes end
	WaitFrames( 180 )
end )

-- A honey from the bag, dragged onto the pet where no window covers it. The bag opens at the lower right: the
-- player steps right first, so that the pet stands clear of it, and again elsewhere while it does not. A step
-- goes only onto bare ground: one on fruit would send the pet up its tree, and a pet up a tree takes no food,
-- so the drop also waits for it to be back on the ground.
Step( "feed the pet", function()
	local honey = BagCount( "honey" )
	if honey < 1 then return false, "no honey in the bag" end
	local function OnGround( doing ) return doing == "free" or doing == "resting" end
	local function PetFree( frames )
		for i = 1, frames do
			if OnGround( select( 3, Where( "pet" ) ) ) then return true end
			WaitFrames( 1 )
		end
		return false
	end
	-- Stepping right of the pet leaves it left of the middle, also when it rests and does not follow.
	local steps = { { 200, -30 }, { 250, -90 }, { 160, -60 }, { 280, 0 }, { 200, -110 }, { 240, 40 } }
	for try = 1, #steps do
		if not PetFree( 1800 ) then return false, "the pet stays " .. tostring( select( 3, Where( "pet" ) ) ) end
		local x, y = Where( "pet" )
		local cx, cy = ViewCentre()
		for _, from in ipairs{ { x, y }, { cx, cy } } do
			local sx, sy = from[ 1 ] + steps[ try ][ 1 ], from[ 2 ] + steps[ try ][ 2 ]
			if ClearAt( sx, sy, true ) and GroundAt( sx, sy ) then
				ClickWorld( sx, sy )
				break
			end
		end
		WaitStill()
		WaitStill( 300, "pet" )
		Dismiss()
		if not Press( "hudinventory" ) then return false, "no bag button" end
		if not WaitShown( "inventorywindow", 300 ) then return false, "the bag did not open" end
		-- The bag flies open from its button before its slots take the mouse.
		WaitFrames( 60 )
		for wait = 1, 180 do
			local x, y, doing = Where( "pet" )
			if OnGround( doing ) and ClearAt( x, y ) then
				local slot = ItemWindow( "honey" )
				if not slot then return false, "the bag shows no honey" end
				if not DragFrom( slot ) then return false, "no " .. slot .. " in the bag" end
				x, y = Where( "pet" )
				if not DropOnWorld( x, y ) then return false, "the pet is off screen" end
				for i = 1, 60 do
					if BagCount( "honey" ) == honey - 1 then break end
					WaitFrames( 1 )
				end
				if BagCount( "honey" ) ~= honey - 1 then
					local px, py, now = Where( "pet" )
					return false, "the honey is still in the bag: dropped at " .. x .. "," .. y .. " on the pet, now " ..
						tostring( now ) .. " at " .. tostring( px ) .. "," .. tostring( py ) .. "; notes: " ..
						table.concat( FloatingTexts(), " | " ) .. "; open: " .. OpenWindows()
				end
				Press( "inventoryclose" )
				return true
			end
			WaitFrames( 1 )
		end
		Press( "inventoryclose" )
		WaitFrames( 30 )
	end
	return false, "the bag stayed over the pet"
end )

-- The last honey, a gift for Bram while he strolls by the pond: the player drags it out of the bag onto him as
-- he walks, he stops under it, and the drop where he is drawn gives it to him; the player walks up and hands
-- it over.
Step( "a gift to a walking villager", function()
	local honey = BagCount( "honey" )
	if honey < 1 then return false, "no honey left for a gift" end
	local friendship = PrefInt( "npc_bram_friendship", 0 )
	local ok, why = ClickThing( "npc", "bram" )
	if not ok then return false, why end
	-- His greeting over, the player steps aside so that the bag, which opens at the lower right, leaves him
	-- in view.
	Dismiss()
	WaitStill()
	local px, py = Where( "player" )
	for _, step in ipairs{ { 220, 40 }, { 220, -60 }, { -220, 60 }, { 160, 120 } } do
		if ClearAt( px + step[ 1 ], py + step[ 2 ], true ) and GroundAt( px + step[ 1 ], py + step[ 2 ] ) then
			ClickWorld( px + step[ 1 ], py + step[ 2 ] )
			break
		end
	end
	WaitStill()
	Dismiss()
	if not Press( "hudinventory" ) then return false, "no bag button" end
	if not WaitShown( "inventorywindow", 300 ) then return false, "the bag did not open" end
	WaitFrames( 60 )
	for try = 1, 8 do
		-- A step of his stroll, with him in view and clear of the bag.
		local walking = false
		for i = 1, 1200 do
			local x0, y0 = Where( "npc", "bram" )
			WaitFrames( 1 )
			local x, y = Where( "npc", "bram" )
			if ( x ~= x0 or y ~= y0 ) and ClearAt( x, y ) then walking = true break end
		end
		if walking then
			local slot = ItemWindow( "honey" )
			if not slot then return false, "the bag shows no honey" end
			if not DragFrom( slot ) then return false, "no " .. slot .. " in the bag" end
			-- The dragged honey follows him a few frames, as a hand does, and comes to rest on him.
			for i = 1, 6 do
				local x, y = Where( "npc", "bram" )
				Hover( x, y )
			end
			local x, y = Where( "npc", "bram" )
			WaitFrames( 10 )
			local nx, ny = Where( "npc", "bram" )
			if nx ~= x or ny ~= y then
				DropOnWorld( nx, ny )
				return false, "Bram walked on under the dragged honey"
			end
			if not DropOnWorld( x, y ) then return false, "Bram is off screen" end
			for i = 1, 900 do
				if BagCount( "honey" ) == honey - 1 then break end
				WaitFrames( 1 )
			end
			if BagCount( "honey" ) == honey - 1 then
				if PrefInt( "npc_bram_friendship", 0 ) <= friendship then return false, "Bram's friendship did not grow" end
				Log( "Bram took the honey: friendship " .. friendship .. " -> " .. PrefInt( "npc_bram_friendship", 0 ) )
				Dismiss()
				if IsShown( "inventoryclose" ) then Press( "inventoryclose" ) end
				WaitFrames( 30 )
				return true
			end
			if BagCount( "honey" ) ~= honey then return false, "the honey left the bag without reaching Bram" end
			return false, "the honey dropped on Bram stayed in the bag; notes: " .. table.concat( FloatingTexts(), " | " ) ..
				"; open: " .. OpenWindows()
		end
		Dismiss()
		if not IsShown( "inventorywindow" ) then Press( "hudinventory" ) WaitFrames( 60 ) end
	end
	return false, "Bram did not stroll in view"
end )

-- The pet window names the pet by its kind and shows its mood, the happiness band the pet last told.
Step( "the pet window", function()
	if not Press( "hudpet" ) then return false, "no pet button" end
	if not WaitShown( "petprofilemood", 300 ) then return false, "the pet window shows no mood" end
	local species = Eval( "GetPetSpecies()" )
	local name, mood = Eval( "GetLabel( 'petprofiletitle' )" ), Eval( "GetLabel( 'petprofilemood' )" )
	local told = Eval( "PetMoodText( gPetBand )" )
	if name ~= "Your " .. string.lower( Eval( "GetString( '" .. species .. "' )" ) ) then
		return false, "the pet window calls the " .. species .. " '" .. tostring( name ) .. "'"
	end
	if not string.find( mood, "^Mood: " ) or mood ~= told then
		return false, "the mood reads '" .. tostring( mood ) .. "', the pet told '" .. tostring( told ) .. "'"
	end
	Press( "petprofileclose" )
	WaitFrames( 30 )
end )

-- The bag's Clothes tab shows the shirt the player wears, named in its hover text, with the "x" that takes it
-- off; one tab is lit at a time.
Step( "the bag's Clothes tab", function()
	Dismiss()
	if not Press( "hudinventory" ) then return false, "no bag button" end
	if not WaitShown( "inventorywindow", 300 ) then return false, "the bag did not open" end
	WaitFrames( 60 )
	if not Press( "inventoryclothestab" ) then return false, "no Clothes tab" end
	WaitFrames( 10 )
	if IsOn( "inventorybagtab" ) or not IsOn( "inventoryclothestab" ) then
		return false, "tabs lit: Bag " .. tostring( IsOn( "inventorybagtab" ) ) .. ", Clothes " ..
			tostring( IsOn( "inventoryclothestab" ) )
	end
	if not IsShown( "inventorywindow/slot0" ) then return false, "the Clothes tab shows no piece" end
	if not IsShown( "inventorywindow/slot0/remove" ) then return false, "the worn shirt has no control to take it off" end
	HoverOn( "inventorywindow/slot0" )
	WaitFrames( 2 )
	local text = HoverText()
	if not text or string.find( text, "#", 1, true ) then return false, "the shirt's hover text reads " .. tostring( text ) end
	Log( "the worn shirt's hover text: " .. text )
	Press( "inventorybagtab" )
	WaitFrames( 10 )
	if not IsOn( "inventorybagtab" ) or IsOn( "inventoryclothestab" ) then return false, "back on the Bag tab both are lit" end
	Press( "inventoryclose" )
	WaitFrames( 30 )
end )

-- The index of the standing lump at that point: the index of one lump changes as others sink and grow.
local function LumpAt( x, y )
	for i = 0, CountOf( "lump" ) - 1 do
		local lx, ly = Where( "lump", i )
		if lx == x and ly == y then return i end
	end
end

-- The pet digs the first lump it is strong enough for, and the player picks up what it found.
Step( "dig a lump", function()
	local strength = tonumber( Eval( "GetPetDigSkill()" ) ) or 0
	local before = CountOf( "loot" )
	local why = "no lump the pet can dig (strength " .. strength .. ")"
	-- A lump at the end of its time may sink while the player walks up to it, one the pet reaches may hold
	-- nothing, and a click may not reach the pet (its way there failed): the pet is sent again then.
	for try = 1, 4 do
		-- Lumps stand for a while, sink and grow again: one the pet can dig comes up sooner or later.
		local lump = nil
		for wait = 1, 3600 do
			for i = 0, CountOf( "lump" ) - 1 do
				local x, y, level, ready = Where( "lump", i )
				if ready and level <= strength and not lump then lump = i end
			end
			if lump then break end
			WaitFrames( 1 )
		end
		if not lump then return false, why end
		local lx, ly = Where( "lump", lump )
		local ok, failed = ClickThing( "lump", lump )
		if not ok and LumpAt( lx, ly ) then return false, failed end
		-- The lump sinks as the pet finishes; its loot is still in the air a moment.
		local gone = 0
		for i = 1, 1800 do
			if CountOf( "loot" ) > before then
				WaitFrames( 60 )
				local picked, why = PickUpLoot()
				if not picked then return false, why end
				Log( "dug up " .. table.concat( picked, "," ) )
				return #picked > 0 or "nothing picked up"
			end
			gone = LumpAt( lx, ly ) and 0 or gone + 1
			if gone > 300 then break end
			WaitFrames( 1 )
		end
		local px, py, doing = Where( "pet" )
		local at = LumpAt( lx, ly )
		why = "the pet found nothing at the lump at " .. lx .. "," .. ly .. ( at and " still standing" or " now gone" ) ..
			"; the pet is " .. tostring( doing ) .. " at " .. px .. "," .. py .. "; a press there goes to " ..
			tostring( ( select( 2, WindowAt( lx, ly ) ) ) ) .. "; open: " .. OpenWindows()
		Log( "try " .. try .. ": " .. why )
	end
	return false, why
end )

-- A carrot planted on a plot open from the start, watered and, once ripe, harvested.
local plot = 0

-- Clicks the plot until its seed menu opens (a villager's speech coming up takes the click meanwhile) and
-- chooses the first seed; answers false and why when the menu does not come.
local function PlantCarrot()
	for try = 1, 5 do
		local ok, why = ClickThing( "plot", plot )
		if not ok then return false, why end
		if WaitShown( "seedmenu_window", 300 ) then
			WaitFrames( 30 )
			Press( "slot0" )
			for i = 1, 1200 do
				if select( 3, Where( "plot", plot ) ) ~= "empty" then return true end
				WaitFrames( 1 )
			end
			return false, "nothing was planted"
		end
		Dismiss()
	end
	local x, y, state = Where( "plot", plot )
	local px, py = Where( "player" )
	return false, "no seed menu at the plot at " .. x .. "," .. y .. ", " .. tostring( state ) .. ", under " ..
		tostring( WindowAt( x, y ) ) .. "; the player stands at " .. px .. "," .. py .. "; open: " .. OpenWindows()
end
-- Waters the planted plot, clicking again when a speech took the click.
local function WaterPlot()
	for try = 1, 4 do
		WaitStill()
		local ok, why = ClickThing( "plot", plot )
		if not ok then return false, why end
		for i = 1, 600 do
			local state = select( 3, Where( "plot", plot ) )
			if state == "growing" or state == "ready" then return true end
			WaitFrames( 1 )
		end
		Dismiss()
	end
	return false, "the plot is " .. tostring( select( 3, Where( "plot", plot ) ) )
end

Step( "plant a plot", function()
	while Where( "plot", plot ) and select( 4, Where( "plot", plot ) ) > 0 do plot = plot + 1 end
	if not Where( "plot", plot ) then return false, "no open plot" end
	return PlantCarrot()
end )

Step( "water the plot", WaterPlot )

Step( "harvest the plot", function()
	for i = 1, 1800 do
		local x, y, state = Where( "plot", plot )
		if state == "ready" then break end
		WaitFrames( 1 )
	end
	local carrots = BagCount( "carrot" )
	WaitStill()
	local ok, why = ClickThing( "plot", plot )
	if not ok then return false, why end
	for i = 1, 1200 do
		if BagCount( "carrot" ) > carrots then
			Log( "harvested " .. ( BagCount( "carrot" ) - carrots ) .. " carrots" )
			return true
		end
		WaitFrames( 1 )
	end
	local x, y, state = Where( "plot", plot )
	return false, "no carrot in the bag; the plot is " .. tostring( state )
end )

-- The general store east of the square: walking in opens its offers beside the bag, where a press on a bag
-- slot sells one of what it holds.
Step( "sell the crop", function()
	local shop = BuildingAt( 1750 )
	if not shop then return false, "no general store" end
	local ok, why = ClickThing( "building", shop )
	if not ok then return false, why end
	if not WaitShown( "shopmenu_window", 1800 ) then return false, "the shop did not open" end
	if not WaitShown( "inventorywindow", 60 ) then return false, "the bag did not open beside the shop" end
	WaitFrames( 60 )
	local carrots, money = BagCount( "carrot" ), tonumber( Eval( "GetMoney()" ) )
	local slot = ItemWindow( "carrot" )
	if not slot then return false, "the bag shows no carrot" end
	Press( slot )
	WaitFrames( 10 )
	if BagCount( "carrot" ) ~= carrots - 1 then return false, "the carrot was not sold" end
	local paid = tonumber( Eval( "GetMoney()" ) ) - money
	if paid <= 0 then return false, "nothing was paid" end
	Log( "a carrot sold for " .. paid )
end )

-- The shelf holds more offers than its list shows: the wheel over the list brings its last row (past "A bigger
-- bag", the carrot just sold, offered back) whole into view, price and all, and a click there buys it.
Step( "the shop's last row", function()
	local last = nil
	for i = 0, 20 do
		if IsShown( "shopslot" .. i ) then last = i end
	end
	if not last then return false, "the shop lists no offers" end
	local row = "shopslot" .. last
	local _, _, _, paneBottom = WindowRect( "shopslotpane" )
	local function Whole()
		local _, top, _, bottom = WindowRect( row )
		local _, _, _, cost = WindowRect( row .. "/shopitemcost" )
		return bottom - top >= 48 and cost and cost <= paneBottom
	end
	if Whole() then return false, "all " .. ( last + 1 ) .. " offers fit: nothing to scroll" end
	for notch = 1, 12 do
		if Whole() then break end
		Wheel( "shopslotpane", -1 )
		WaitFrames( 2 )
	end
	if not Whole() then return false, "the wheel did not bring " .. tostring( TextOf( row .. "/shopitemlabel" ) ) .. " into view" end
	local bags, money = PrefInt( "inv_bags", 0 ), tonumber( Eval( "GetMoney()" ) )
	local name = TextOf( row .. "/shopitemlabel" )
	Log( "the last row, scrolled into view: " .. tostring( name ) .. ", " .. tostring( TextOf( row .. "/shopitemcost" ) ) )
	Press( row )
	WaitFrames( 10 )
	if tonumber( Eval( "GetMoney()" ) ) >= money then return false, "nothing was paid for " .. tostring( name ) end
	Log( "bought " .. tostring( name ) .. " for " .. ( money - tonumber( Eval( "GetMoney()" ) ) ) )
	-- Back to the top for the recipe.
	Wheel( "shopslotpane", 12 )
	WaitFrames( 5 )
end )

-- While there, the apple pie recipe from the shelf.
Step( "buy a recipe", function()
	local money = tonumber( Eval( "GetMoney()" ) )
	local offer = ItemWindow( "applepie" )
	if not offer then return false, "the shop offers no apple pie recipe" end
	Press( offer )
	WaitFrames( 10 )
	if Eval( "HasRecipe( 'applepie' )" ) ~= "true" then return false, "the recipe was not learned" end
	Log( "the recipe cost " .. ( money - tonumber( Eval( "GetMoney()" ) ) ) )
	if IsShown( "inventoryclose" ) then Press( "inventoryclose" ) end
	WaitFrames( 30 )
end )

-- Apples for the pie and for Molly: a click on a hanging apple sends the pet up the tree, and the player picks
-- up the apple that falls.
Step( "pick apples", function()
	for tries = 1, 40 do
		if BagCount( "apple" ) >= 6 then return true end
		if Where( "loot", 0 ) then
			local picked, why = PickUpLoot()
			if not picked then return false, why end
		elseif Where( "fruit", 0 ) then
			local before = CountOf( "fruit" )
			local ok, why = ClickThing( "fruit", 0 )
			if not ok then return false, why end
			for i = 1, 900 do
				if Where( "loot", 0 ) then break end
				WaitFrames( 1 )
			end
		else
			WaitFrames( 120 )
		end
	end
	return false, "only " .. BagCount( "apple" ) .. " apples"
end )

-- The chores window lists Molly's apples; the villager to deliver to and every text stay inside its panel.
Step( "the chores window", function()
	if not Press( "hudchores" ) then return false, "no chores button" end
	if not WaitShown( "questtracker", 300 ) then return false, "the chores window did not open" end
	WaitFrames( 30 )
	local left, top, right, bottom = WindowRect( "questtrackerbackdrop" )
	if not left then return false, "the chores window has no panel" end
	for _, name in ipairs{ "dnpcicon", "questtitle", "questdescrip", "questtrackerclose" } do
		local l, t, r, b = WindowRect( name )
		if l and ( l < left + 6 or r > right - 6 or t < top or b > bottom - 6 ) then
			return false, name .. " crosses the panel's border"
		end
	end
	if not IsShown( "dnpcicon" ) then return false, "no villager to deliver to" end
	Press( "questtrackerclose" )
	WaitFrames( 30 )
end )

-- The workbench cooks the pie from three apples.
Step( "cook a recipe", function()
	local apples, pies = BagCount( "apple" ), BagCount( "applepie" )
	if not Press( "hudcraft" ) then return false, "no craft button" end
	if not WaitShown( "craftmenu", 300 ) then return false, "the workbench did not open" end
	WaitFrames( 60 )
	-- Only clothing has slot tabs; the bench opens on food.
	if IsShown( "clothing_top" ) then return false, "food shows the clothing tabs" end
	Press( "craftmode1" )
	WaitFrames( 10 )
	if not IsShown( "clothing_jacket" ) then return false, "clothing shows no slot tabs" end
	-- A tab with nothing learned says so, and shows neither a picture nor a greyed button.
	if not IsShown( "slot0" ) then
		if Eval( "GetLabel( 'craft_empty' )" ) == "" then return false, "an empty tab says nothing" end
		if IsShown( "recipeicon" ) then return false, "an empty tab shows a recipe's picture" end
		if IsShown( "craft_cook_disabled_label" ) then return false, "an empty tab shows a greyed button" end
	end
	Press( "craftmode0" )
	WaitFrames( 10 )
	if IsShown( "clothing_hat" ) then return false, "back on food the clothing tabs stayed" end
	local recipe = ItemWindow( "applepie" )
	if not recipe then return false, "the workbench lists no apple pie" end
	Press( recipe )
	WaitFrames( 10 )
	if not IsShown( "craft_cook" ) then return false, "the cook button is not there" end
	Press( "craft_cook" )
	for i = 1, 600 do
		if BagCount( "applepie" ) > pies then break end
		WaitFrames( 1 )
	end
	if BagCount( "applepie" ) <= pies then return false, "no pie in the bag" end
	if BagCount( "apple" ) ~= apples - 3 then return false, "the apples were not used" end
	-- The bench says what was made, and the pie's slot says whether the bag can make another.
	if not Eval( "GetLabel( 'craft_made' )" ):find( "+1" ) then return false, "the workbench did not say what it made" end
	local slot = ItemWindow( "applepie", "slotpane" )
	if not slot then return false, "the pie has no slot" end
	if IsShown( slot .. "/checkmark" ) ~= ( BagCount( "apple" ) >= 3 ) then
		return false, "the pie's slot checkmark does not follow the apples in the bag"
	end
	if IsShown( "craftclose" ) then Press( "craftclose" ) end
	WaitFrames( 30 )
end )

-- Molly takes her three apples: the reward dialog shows what was handed over and what she gives, and closes on
-- Continue.
Step( "the apple quest", function()
	local money = tonumber( Eval( "GetMoney()" ) )
	local closed = gRewardsClosed
	local ok, why = ClickThing( "npc", "molly" )
	if not ok then return false, why end
	local rewarded, stale = false, nil
	-- The quest may be stored as finished a frame before or after its reward dialog opens: the talk goes on
	-- until both have happened. A walk towards Molly that meets her on the way may have closed the dialog
	-- already. While the dialog lists the apples handed over, the ticker no longer asks for them.
	if not TalkUntil( function()
		if IsShown( "rewardcontinue" ) then
			local wants = TextOf( "qtpanel0/quest_ticker_who_wants" )
			if wants and string.find( wants, "Molly" ) then stale = wants end
		end
		rewarded = rewarded or IsShown( "rewardcontinue" ) or gRewardsClosed > closed
		return rewarded and PrefInt( "quest_complete_q_apples", 0 ) == 1
	end, 3600 ) then
		if PrefInt( "quest_complete_q_apples", 0 ) ~= 1 then return false, "the apple quest did not end" end
		return false, "no reward dialog"
	end
	if stale then return false, "the ticker still read '" .. stale .. "' beside the thank-you" end
	-- Her thanks come after the reward dialog.
	for round = 1, 3 do
		TalkUntil( function() return not IsShown( "speechbubble" ) and not IsShown( "rewardcontinue" ) end, 1200 )
		WaitFrames( 60 )
	end
	-- Her friendship may pay a level's reward on top.
	local paid = tonumber( Eval( "GetMoney()" ) ) - money
	if paid < 25 then return false, "the reward was not paid" end
	Log( "Molly paid " .. paid )
	WaitStill( 120 )
end )

-- A chore's camera may have moved the view off the player (Silas's chore shows its rabbit): he walks into it.
local function IntoView()
	for try = 1, 8 do
		Dismiss()
		local px, py = Where( "player" )
		local cx, cy = ViewCentre()
		if math.abs( px - cx ) < 320 and math.abs( py - cy ) < 220 then return true end
		ClickWorld( math.max( cx - 300, math.min( cx + 300, px ) ), math.max( cy - 80, math.min( cy + 200, py ) ) )
		WaitStill()
	end
	return false
end

-- Takes the portal standing at world x portalX and answers whether the player stepped off in toLevel at the
-- start off the boat.
local function Sail( portalX, toLevel, startX, startY )
	-- A quest's camera move or its question can hold the view away from the pier for a while: try again
	-- once it has passed.
	local ok, why
	for try = 1, 4 do
		if not IntoView() then return false, "the player stays out of view" end
		local portal = BuildingAt( portalX )
		if not portal then return false, "no portal at " .. portalX end
		ok, why = ClickThing( "building", portal )
		if ok or IsShown( "yesbutton" ) then ok = true break end
		Log( "the portal could not be clicked yet: " .. why )
		WaitFrames( 300 )
	end
	if not ok then return false, why end
	if not WaitShown( "yesbutton", 1800 ) then return false, "the portal asked nothing" end
	Press( "yesbutton" )
	for i = 1, 1800 do
		if Eval( "GetCurrentLevel()" ) == toLevel and IsShown( "game_win" ) and Where( "player" ) then break end
		WaitFrames( 1 )
	end
	if Eval( "GetCurrentLevel()" ) ~= toLevel or not IsShown( "game_win" ) then
		return false, "still not in " .. toLevel
	end
	WaitFrames( 30 )
	local x, y = Where( "player" )
	Log( "arrived in " .. toLevel .. " at " .. tostring( x ) .. ", " .. tostring( y ) )
	if math.abs( x - startX ) > 1 or math.abs( y - startY ) > 1 then
		return false, "arrived at " .. x .. ", " .. y .. ", not at the start off the boat"
	end
	return true
end

-- Molly's thanks opened the boat at the pier: the player sails to the island, steps off at its landing, looks
-- about and sails home, stepping off the boat in the meadow. Both ways take the portal and its yes / no question.
Step( "to the island and back", function()
	if PrefInt( "portal_grass_tropics", 0 ) ~= 1 then return false, "the apple quest did not open the boat" end
	-- Silas's chore begins with its camera on the rabbit and his question.
	WaitFrames( 300 )
	local ok, why = Sail( 1600, "tropics", 700, 760 )
	if not ok then return false, why end
	-- A stroll up the path to the island's grass, among its trees and lumps.
	if CountOf( "tree" ) ~= 3 then return false, "the island has " .. CountOf( "tree" ) .. " trees" end
	-- Every lump standing on the island is one the young pet can dig, and Fern's chore asks for what the
	-- island's young owls give.
	for i = 0, CountOf( "lump" ) - 1 do
		local _, _, level = Where( "lump", i )
		if level and level > tonumber( Eval( "GetPetDigSkill()" ) or "0" ) then
			return false, "the island's lump " .. i .. " is too tough for the young pet"
		end
	end
	if CountOf( "lump" ) == 0 then return false, "no lump on the island" end
	local cx, cy = ViewCentre()
	ClickWorld( cx + 40, cy - 160 )
	WaitStill( 600 )
	local x, y = Where( "player" )
	if y > 740 then return false, "the player did not walk up the path: " .. x .. ", " .. y end
	Log( "walked on the island to " .. x .. ", " .. y )
	ok, why = Sail( 560, "grass", 1200, 900 )
	if not ok then return false, why end
	-- Back in the meadow Silas's chore begins again with its camera on the rabbit: it is let finish.
	WaitFrames( 300 )
	if not IntoView() then return false, "the player stays out of view back in the meadow" end
	WaitStill( 120 )
end )

-- One more carrot, planted and watered last, to ripen while the player is away.
Step( "plant for later", function()
	local ok, why = PlantCarrot()
	if not ok then return false, why end
	return WaterPlot()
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
