-- The tutorial: guides a new player through walking, the garden, digging, feeding the pet, selling and the
-- first chore, one step at a time. Runs in a state of its own and yields once per game tick, forever.

local yield = coroutine.yield

-- The tip on show and whether it is drawn just now. A tip at something in the village marks the village,
-- so it steps aside while a dialog covers the view (the workbench, the pet's window, the chores, a shop with
-- the bag beside it, the seed or stable menu), and comes back when they close; tips at a window or a button
-- stay. The bag alone covers every tip but the feeding lesson's, which is done with it open, dragging from it
-- onto the pet.
local current, covered = nil, false
local kCoveringWindows = { "craftwin", "petprofilewin", "questtrackerwin", "shopmenuwin", "seedmenu",
	"stablemenu", "stableprofile" }
local kTipsBesideTheBag = { tut_feed_text = true }

local function InTheWorld( tip )
	return tip.target ~= 2 and tip.target ~= 11
end

local function Covered( tip )
	for _, name in ipairs( kCoveringWindows ) do
		if WindowOpen( name ) then return true end
	end
	return not kTipsBesideTheBag[ tip.text ] and WindowOpen( "inventorywin" )
end

local function KeepClearOfWindows()
	if not current or not InTheWorld( current ) then return end
	local now = Covered( current )
	if now == covered then return end
	covered = now
	HideTutorial()
	if not now then DisplayTutorial( current ) end
end

-- Waits until the test passes; the event seen during the wait, if any, is handed to onEvent.
local function WaitFor( test, onEvent )
	while not test() do
		local event = GetTutorialEvent()
		if onEvent and event ~= "" then onEvent( event ) end
		KeepClearOfWindows()
		yield()
	end
end

local function WaitMs( ms )
	local start = GetTutorialTime()
	WaitFor( function() return GetTutorialTime() - start >= ms end )
end

-- One tip at a time.
local function Tip( tip )
	HideTutorial()
	current = tip
	covered = InTheWorld( tip ) and Covered( tip )
	if not covered then DisplayTutorial( tip ) end
end

local function Hide()
	current, covered = nil, false
	HideTutorial()
end

-- Starts a tutorial once the screen is free; false when it was finished before.
local function Begin( name )
	if IsDone( name ) then return false end
	WaitFor( CanTriggerNextTutorial )
	StartTutorial( name )
	return true
end

local function Finish( name )
	Hide()
	KillButtonBlocker()
	UnblockClicks()
	UnblockDrops()
	MarkDone( name, false, false )
	EndTutorial()
end

local function Walk()
	if not Begin( "tut_walk" ) then return end
	-- The bubble stands beside the player, below the HUD's buttons, so the whole figure stays in view.
	Tip{ text = "tut_walk_text", target = 8, textx = 165, texty = 40, mode = "circle" }
	-- The game posts "playerwalk" whenever the player sets off.
	local walked = false
	WaitFor( function() return walked or GetHoldMoveTime() > 0 end,
		function( event ) walked = walked or event == "playerwalk" end )
	Tip{ text = "tut_walk_good", target = 8, textx = 165, texty = 40, hidearrow = true }
	WaitMs( 2500 )
	Finish( "tut_walk" )
end

local function Garden()
	if not Begin( "tut_garden" ) then return end
	if not ( IsSeed() or IsGrowing() or IsHarvestable() ) then
		-- A click on the plot opens the seed menu; the bag's flower seeds grow off the plots, and a drop there
		-- says so, so drops stay free. The tip waits for the planting without holding the village still: the
		-- animals, lumps, fruit, loot and villagers the first chore brings still take their clicks meanwhile.
		Tip{ text = "tut_garden_plant", target = 1, texty = -90, mode = "bigcircle" }
		WaitFor( function() return IsSeed() or IsGrowing() or IsHarvestable() end )
	end
	if IsSeed() then
		Tip{ text = "tut_garden_water", target = 1, texty = -90, mode = "circle" }
		WaitFor( function() return not IsSeed() end )
	end
	Tip{ text = "tut_garden_grow", target = 1, texty = -90, hidearrow = true }
	WaitMs( 4000 )
	Finish( "tut_garden" )
end

local function Dig()
	if not Begin( "tut_dig" ) then return end
	Tip{ text = "tut_dig_text", target = 9, texty = -80, mode = "circle", maxdraw = 1 }
	local dug = GetDigDoneTime()
	WaitFor( function() return GetDigDoneTime() ~= dug end, function( event )
		if event == "lumptootough" then
			Tip{ text = "tut_dig_tough", target = 9, texty = -80, mode = "circle", maxdraw = 1 }
		elseif event == "pickupinventoryfull" then
			Tip{ text = "tut_bag_full", target = 2, param = "hudinventory", textx = -180, hidearrow = true }
		end
	end )
	Finish( "tut_dig" )
end

local function Feed()
	if not Begin( "tut_feed" ) then return end
	Tip{ text = "tut_feed_text", target = 6, texty = -80, mode = "circle" }
	local fed = GetPetFedTime()
	WaitFor( function() return GetPetFedTime() ~= fed end )
	Finish( "tut_feed" )
end

-- Things are sold at the shop: arriving there opens its menu beside the bag, and a click on a bag slot sells
-- what lies in it. The bag posts "itemsold" for every sale.
local function Sell()
	if not Begin( "tut_sell" ) then return end
	local sold = false
	local function Heard( event ) sold = sold or event == "itemsold" end
	while not sold do
		if GetCurrentStore() == "" then
			Tip{ text = "tut_sell_shop", target = 7, param = "general", texty = -170, mode = "bigcircle" }
			WaitFor( function() return sold or GetCurrentStore() ~= "" end, Heard )
		end
		if not sold then
			-- The ring stands on the bag's slots; the bubble stands under the bag and the shop, which the shop
			-- centres, in the free middle of the bottom band between the pet's panel and the mini map, so
			-- it covers neither dialog.
			Tip{ text = "tut_sell_text", target = 2, param = "slotpane", textx = 175, texty = 262, mode = "bigcircle" }
			-- Leaving the shop without a sale points at the shop again.
			WaitFor( function() return sold or GetCurrentStore() == "" end, Heard )
		end
	end
	Finish( "tut_sell" )
end

-- Only once the quest giver stands in the level with her first chore.
local function QuestReady()
	return NPCHasNewQuest( "molly", "q_intro" ) or IsQuestActive( "q_intro" )
end

local function Quest()
	if IsDone( "tut_quest" ) or IsQuestComplete( "q_intro" ) or not QuestReady() then return end
	Begin( "tut_quest" )
	Tip{ text = "tut_quest_text", target = 0, param = "molly", texty = -130, mode = "arrow", arrowy = -90 }
	WaitFor( ShowingSpeech )
	Hide()
	WaitFor( function() return not ShowingSpeech() end )
	Finish( "tut_quest" )
end

local kSteps = { Walk, Garden, Dig, Feed, Sell }

return function()
	-- The level settles for a moment before the first tip.
	WaitMs( 1500 )
	for _, step in ipairs( kSteps ) do
		while not TutorialEnabled() do yield() end
		step()
	end
	while true do
		if TutorialEnabled() then Quest() end
		yield()
	end
end
