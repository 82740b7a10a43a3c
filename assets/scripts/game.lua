-- The game's dialog: the modal 'thegame' holding the game window and its HUD: the money, the pet's HUD, the
-- chores' medal progress bar, the buttons of the floating windows and the pause menu. Escape pauses the game,
-- and in developer mode 'c' opens the console.

local kInk = Color( 60, 44, 28 )
local kButtonFont = { "fonts/default.mvec", 17, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

-- The HUD's buttons stand in a column at the right, each the size of its picture.
local function HudButton( name, row, caption, command )
	return Button{ name = name, x = 650, y = 6 + row * 46, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- Run by the game window once its children exist: the greeting (in the glen only), the zone's name and the pause
-- hint show on their plates, with sparkles and a chime, and fade; none of them stays on the screen. They stand
-- still in the band under the HUD's top strip and, the hint, above the bottom panels, clear of the skip button.
function OnInitGame()
	gShowProgressMedals = false
	if GetCurLevel() == "grass" then
		FloatingText{ x = 400, y = 122, text = "Welcome to the glen!", font = "fonts/default.mvec",
			size = 22, r = 255, g = 235, b = 170, life = 3, fade = 1, screen = true, canstack = false }
	end
	local zone = GetString( "zone_" .. GetCurLevel() )
	if zone ~= "" and zone ~= "#####" then
		FloatingText{ x = 400, y = 162, text = zone, font = "fonts/serif.mvec", size = 26,
			r = 240, g = 225, b = 190, life = 4, fade = 1.5, screen = true, canstack = false }
	end
	FloatingText{ x = 400, y = 478, text = "Esc pauses the game; the pause menu saves a screenshot.",
		font = "fonts/default.mvec", size = 15, r = 240, g = 232, b = 210, life = 6, fade = 2, screen = true,
		canstack = false }
	StartParticle{ file = "fx/hatch.lua", name = "welcomefx", x = 400, y = 122, screen = true, lifetime = 2.5 }
	PlaySound{ file = "chime" }
end

-- A medal: its line shows on its plate under the HUD's top strip, with sparkles and a chime, and fades.
function AnnounceMedal( text )
	FloatingText{ x = 400, y = 122, text = text, font = "fonts/serif.mvec", size = 20,
		r = 255, g = 220, b = 120, life = 4, fade = 1.5, screen = true, canstack = true }
	StartParticle{ file = "fx/hatch.lua", x = 400, y = 122, screen = true, lifetime = 2 }
	PlaySound{ file = "chime" }
end

-- The player sets off for a point and arrives; the tutorial hears of the walk.
function OnPlayerMove( x, y, seconds )
	PostTutorialEvent( "playerwalk" )
end

function OnPlayerStop( x, y )
end

-- A tutorial tip appeared at the point (screen or world); a soft chime draws the eye to it.
function OnTutorialTip( x, y, screen, hidetext, hidearrow )
	gTutorialTips = ( gTutorialTips or 0 ) + 1
	PlaySound{ file = "chime" }
end

-- A progress medal was won: the announcement names it.
function OnProgressMedal( index )
	AnnounceMedal( "A new medal: " .. GetString( "progress_medal_" .. index .. "_off" ) )
end

function OnMedalEarned( index )
	AnnounceMedal( "Medal " .. index .. " earned!" )
end

-- The world's teleport: the countdown starts at the player's feet and ends where he lands.
function OnTeleportStart( x, y )
	StartParticle{ file = "fx/sparkle.lua", name = "teleportfx", x = x, y = y }
end

function OnTeleportEnd( x, y )
	KillParticle( "teleportfx" )
end

function OnDialogZoom( opening )
end

-- The garden and the flowers: each step of planting, watering and picking floats a short note over the spot.
local function GardenNote( x, y, text )
	FloatingText{ x = x, y = y - 40, vely = -18, text = text, font = "fonts/default.mvec", size = 15,
		r = 250, g = 240, b = 200, life = 2, fade = 1, canstack = true }
end

function OnFarmClick( x, y )
end

function OnPlantGarden( x, y, seed )
	GardenNote( x, y, "Planting " .. tostring( seed ) )
end

function OnWaterPlant( x, y, item, plot, walking )
	if walking then
		GardenNote( x, y, "Watering" )
	else
		GardenNote( x, y, "Still growing" )
	end
end

function OnPlantNeedsWater( x, y, item, plot, entering )
	GardenNote( x, y, "Thirsty " .. tostring( item ) )
end

function OnPlantSprout( x, y )
	StartParticle{ file = "fx/sparkle.lua", x = x, y = y, lifetime = 1.5 }
end

function OnPlantReady( x, y, item, plot, entering )
	GardenNote( x, y, tostring( item ) .. " is ready" )
end

function OnHarvest( x, y, plot, item, count )
	if count > 0 then
		GardenNote( x, y, "+" .. count .. " " .. tostring( item ) )
	else
		GardenNote( x, y, "The bag is full" )
	end
end

function OnPlantFlower( x, y, seed, result )
	if result == -1 then
		GardenNote( x, y, "Flowers grow off the farm plots" )
	elseif result == -2 then
		GardenNote( x, y, "Nothing grows here" )
	end
end

-- Something from the bag dropped where nothing takes it goes back, and the note says why.
function OnItemDropRefused( x, y, item, why )
	if why == 1 then
		GardenNote( x, y, "Not now: do what the tip asks first" )
	elseif why == 2 then
		GardenNote( x, y, "Eggs go into a nest at the stable" )
	else
		GardenNote( x, y, "Drop food on your pet, or a gift on a villager" )
	end
end

function OnFlowerReady( x, y, flower, id )
	GardenNote( x, y, tostring( flower ) .. " in bloom" )
end

function OnFlowerRotten( x, y, id )
end

function OnFlowerPick( x, y, flower, count, id )
	if count > 0 then
		GardenNote( x, y, "+" .. count .. " " .. tostring( flower ) )
	else
		GardenNote( x, y, "The bag is full" )
	end
end

-- The quests: the ticker names each quest as it comes and cheers when its items are all in the bag.
-- The notes stand still on their plates under the money, clear of the HUD's top strip and the skip button.
local function ScreenNote( x, y, text )
	FloatingText{ x = x, y = y, text = text, font = "fonts/default.mvec", size = 15,
		r = 255, g = 235, b = 170, life = 3, fade = 1, screen = true, canstack = true }
end

-- A chore is announced once per player: his own "chore_announced_<quest>" remembers it across loads, since the
-- ticker takes the quests again at every level load.
function OnQuestAdded( quest )
	if gEnteringLevel then return end
	local key = "chore_announced_" .. quest
	if GetIntPreference( key, 0 ) == 1 then return end
	SetIntPreference( key, 1, false )
	ScreenNote( 160, 112, GetString( "questticker_added", GetString( quest ) ) )
end

function OnQuestItemsObtained( quest )
	if gEnteringLevel then return end
	ScreenNote( 160, 112, GetString( "questticker_obtained", GetString( quest ) ) )
	PlaySound{ file = "chime" }
end

function OnQuestTickerItemDecrement( x, y )
	StartParticle{ file = "fx/sparkle.lua", name = "tickerfx", x = x, y = y, screen = true, lifetime = 1 }
end

-- The workbench: the player starts a craft, and the things made arrive in the bag.
function OnCraftStart( recipeType )
end

function OnCraftDone( x, y, count, item, kind )
	if count > 0 then
		GardenNote( x, y, "+" .. count .. " " .. GetString( item ) )
		-- The note over the player is under the workbench while it is open: the bench says it too.
		if WindowOpened( "craftwin" ) then
			SetLabel( "craft_made", "+" .. count .. " " .. GetString( item ) .. ": it is in your bag" )
		end
		-- The picture of what was made floats up over the player's head.
		StartParticle{ file = "fx/craftdone.lua", x = x, y = y - 90, override = "$LASTCRAFT$" }
	else
		GardenNote( x, y, "The bag is full" )
	end
end

-- A recipe asked for elsewhere (a ticker icon, a loot pickup) opens the workbench on it.
function ForceOpenCraftMenu( recipe )
	if not WindowOpened( "craftwin" ) then
		OpenCraft()
	end
	if GetModeFromRecipe then
		local mode = GetModeFromRecipe( recipe )
		SetMode( mode, GetClothingSlotFromRecipe( recipe ) or "", GetSlotFromRecipe( recipe ) )
		if ShowCraftMode then ShowCraftMode( mode ) end
	end
end

-- The reward dialog: each delivery and reward sparkles as it pops up, in glints that show on its pale card.
function OnRewardSceneStart( giver )
end

function OnRewardSceneAnimDone()
end

function OnRewardSceneClose()
end

function OnDeliveryPopup( index, x, y )
	StartParticle{ file = "fx/panelsparkle.lua", name = "deliverypopup" .. index, x = x, y = y, screen = true, lifetime = 1.5 }
end

function OnRewardPopup( index, x, y )
	StartParticle{ file = "fx/panelsparkle.lua", name = "rewardpopup" .. index, x = x, y = y, screen = true, lifetime = 1.5 }
	PlaySound{ file = "chime" }
end

-- The quest tracker closed.
function OnGoalTabClosed()
end

-- The pet's meters, their level lines and the collar slots, shared by the HUD and the pet profile.
function PetMeter( name, y )
	-- The pet's own short meter ends before its level label begins at x 120.
	return MeterWindow{ name = name, x = 8, y = y, back = "ui/pet_meter_back", front = "ui/pet_meter_front", percent = 0,
		colors = { Color( 120, 170, 230 ), Color( 90, 190, 90 ) } }
end

function PetLevel( name, y )
	return Text{ name = name, x = 120, y = y - 2, w = 110, h = 18, label = "#", font = { "fonts/default.mvec", 13, kInk } }
end

function CollarSlot( k )
	return Window{ name = "collarslot" .. k, x = 8 + ( k - 1 ) * 30, y = 72, w = 28, h = 20,
		Bitmap{ name = "collarframe", x = 0, y = 0, image = "ui/collar_slot.png" },
		IconWindow{ name = "collar" .. k, x = 4, y = 0, w = 20, h = 20 } }
end

-- One panel of the quest ticker: three item icons with their missing counts, and the line under them.
local function TickerPanel( name )
	-- The panel carries its own backing, so no empty box stands in the HUD while no quest is shown.
	local icons = { Bitmap{ name = "qtback", x = 0, y = 0, image = "ui/hud_panel.png" } }
	for i = 0, 2 do
		-- The amount stands beside the picture, never over it.
		icons[ #icons + 1 ] = Window{ name = "qticon" .. i, x = 4 + i * 45, y = 4, w = 45, h = 40,
			IconWindow{ name = "qtitem", x = 0, y = 2, w = 32, h = 32 },
			Text{ name = "qtamount", x = 34, y = 20, w = 11, h = 14, label = "#",
				font = { "fonts/default.mvec", 13, kInk } },
			Button{ name = "qticonbutton", x = 0, y = 0, w = 45, h = 40,
				command = function() local recipe = QuestTickerIconPressed( name == "qtpanel0" and 0 or 1, i )
					if recipe ~= nil and recipe ~= "" then ForceOpenCraftMenu( recipe ) end end },
			Bitmap{ name = "qtcheckmark", x = 24, y = 0, image = "ui/checkmark.png" } }
	end
	icons[ #icons + 1 ] = Text{ name = "quest_ticker_who_wants", x = 140, y = 6, w = 150, h = 36, label = "#",
		font = { "fonts/default.mvec", 13, kInk } }
	icons[ #icons + 1 ] = Text{ name = "quest_ticker_return", x = 6, y = 6, w = 280, h = 36, label = "#",
		font = { "fonts/default.mvec", 14, kInk } }
	icons.name = name
	icons.x = 0
	icons.y = 0
	icons.w = 300
	icons.h = 48
	return Window( icons )
end

-- The pet and the wild animals: short notes and puffs over the animal show what it does.
local function PetNote( x, y, text, r, g, b )
	FloatingText{ x = x, y = y - 50, vely = -20, text = text, font = "fonts/default.mvec", size = 15,
		r = r or 255, g = g or 235, b = b or 200, life = 2, fade = 1, canstack = true }
end

-- A resting pet stands still and takes no errand until it wakes; a click meanwhile is told so.
gPetResting = false
function OnPetStartRest( x, y )
	gPetResting = true
	PetNote( x, y, "Zzz...", 200, 210, 255 )
end

function OnPetEndRest( x, y )
	gPetResting = false
end

-- The pet's mood is its happiness band, told here on its first tick and at every change: band 0 happy, 1 tired,
-- 2 exhausted. The pet window shows the last one told, and follows it while open.
gPetBand = 0
function PetMoodText( band )
	return GetString( "petprofile_mood_" .. math.min( math.max( band or 0, 0 ), 2 ) )
end

-- The mood's note stands above the pet's other notes, so a feeding's "+20" and the mood it brings both read.
function OnPetStateChange( x, y, band )
	local before = gPetBand
	gPetBand = band
	if WindowOpened( "petprofilewin" ) then
		SetLabel( "petprofilemood", PetMoodText( band ) )
	end
	if band < before then
		PetNote( x, y - 30, band == 0 and "Happy again!" or "Feeling better", 170, 240, 150 )
	elseif band == 1 then
		PetNote( x, y - 30, "Getting tired", 250, 230, 120 )
	elseif band >= 2 then
		PetNote( x, y - 30, "Needs a treat!", 250, 130, 110 )
	end
end

function OnPetPulse( x, y, band )
end

function OnPetFed( x, y, gain, like )
	-- A twinkle and a chime over the pet, so a feeding shows even when the bag covers part of the view.
	StartParticle{ file = "fx/twinkle.lua", x = x, y = y - 30, lifetime = 1 }
	PlaySound{ file = "chime" }
	if like > 0 then
		PetNote( x, y, "Yum! +" .. gain )
	elseif like < 0 then
		PetNote( x, y, "Yuck... +" .. gain, 220, 180, 160 )
	else
		PetNote( x, y, "+" .. gain )
	end
end

function OnPetCollarPutOn()
end

-- Clothing dragged from the bag onto the player: the avatar shows it at once.
function OnClothingPutOn()
	ReloadAvatar()
end

-- The lumps and the fruit trees: a click sends the pet, or says why it cannot go.
function OnLumpClicked( x, y, level, may )
	if may == 0 then
		PetNote( x, y, "Too tough to dig yet", 250, 200, 150 )
	elseif gPetResting then
		PetNote( x, y, "Your pet is resting: it digs when it wakes", 200, 210, 255 )
	end
end

function OnFruitClicked( x, y, height, may )
	if may == 0 then
		PetNote( x, y, "Too high to climb yet", 250, 200, 150 )
	elseif gPetResting then
		PetNote( x, y, "Your pet is resting: it climbs when it wakes", 200, 210, 255 )
	end
end

function OnTreeShakeStart( index, x, y, text, a, b )
end

function OnTreeShakeEnd( index )
end

-- fell 1: the fruit dropped for the player; 0: the pet ate it.
function OnTreePick( x, y, item, fell, cost, food )
	if fell == 0 then
		PetNote( x, y, "Munch! +" .. food, 250, 230, 160 )
	end
end

-- Loot thrown by animals and lumps, or fallen fruit: it lands, waits to be picked up and fades if left.
function OnLootFly()
	PlaySound{ file = "pop" }
end

function OnLootReady( id, x, y, kind, name )
	StartParticle{ file = "fx/sparkle.lua", x = x, y = y, lifetime = 1.5 }
end

function OnLootDisappear( id, x, y )
end

function OnLootPickup( id, x, y, kind, name, taken )
	if taken == 1 then
		PetNote( x, y, "+1 " .. GetString( name ), 255, 240, 190 )
	else
		PetNote( x, y, "The bag is full", 250, 130, 110 )
	end
end

function OnStartDig( x, y, seconds )
	StartParticle{ file = "fx/dust.lua", name = "petdig", x = x, y = y }
end

function OnDigDone( x, y, found, cost )
	KillParticle( "petdig" )
	if found == 0 then
		PetNote( x, y, "Nothing here", 220, 210, 190 )
	end
end

function OnPetAttack( x, y, heading, species, skeleton, cost, crit )
	StartParticle{ file = "fx/twinkle.lua", x = x, y = y - 20, lifetime = 1 }
end

function OnPetAttackFail( x, y )
	PetNote( x, y, "Too tired to call", 250, 130, 110 )
end

function OnWildAnimalHit( id, x, y, damage, crit, miss )
	if miss == 1 then
		PetNote( x, y, "Miss", 220, 220, 220 )
	elseif crit == 1 then
		PetNote( x, y, "+" .. damage .. "!", 255, 160, 220 )
	else
		PetNote( x, y, "+" .. damage, 255, 200, 230 )
	end
end

function OnWildAnimalBefriended( id, x, y )
	StartParticle{ file = "fx/sparkle.lua", x = x, y = y, lifetime = 1.5 }
	PetNote( x, y, "A new friend!", 255, 170, 210 )
	PlayWildAnimalAnimation( id, 2, 1 )
end

function OnPetHatched( species )
	FloatingText{ x = 400, y = 140, vely = -20, text = "An egg hatched: " .. GetString( species ),
		font = "fonts/default.mvec", size = 18, r = 255, g = 235, b = 170, life = 3, fade = 1, screen = true }
end

-- The stable menu: a nest bought, an egg laid into a free nest, an egg picked up from the egg column.
function OnNestBuy()
	PlaySound{ file = "chime" }
	FloatingText{ x = 400, y = 140, vely = -20, text = GetString( "stablemenu_nestbought" ), font = "fonts/default.mvec",
		size = 18, r = 255, g = 235, b = 170, life = 2, fade = 1, screen = true, canstack = false }
end

function OnEggInNest()
	StartParticle{ file = "fx/hatch.lua", x = 400, y = 300, screen = true, lifetime = 2 }
	FloatingText{ x = 400, y = 140, vely = -20, text = GetString( "stablemenu_eggplaced" ), font = "fonts/default.mvec",
		size = 18, r = 255, g = 235, b = 170, life = 2, fade = 1, screen = true, canstack = false }
end

-- The dragged egg under the pointer says enough.
function OnEggInventoryClick()
end

function OnDigLevelUp( x, y, maxed )
	PetNote( x, y, "Digging level up!", 180, 255, 180 )
end

function OnClimbLevelUp( x, y, maxed )
	PetNote( x, y, "Climbing level up!", 180, 255, 180 )
end

function OnHappinessLevelUp( x, y, maxed )
	PetNote( x, y, "Befriending level up!", 180, 255, 180 )
end

function OpenPauseMenu()
	DoModal( "scripts/pause.lua" )
end

PushModal( "thegame" )

GameWindow{ name = "game_win", x = 0, y = 0, w = 800, h = 600,
	-- The HUD: money at the top left, the pause menu and the floating windows at the right.
	Window{ name = "uihud", x = 0, y = 0, w = 800, h = 240,
		Bitmap{ name = "hudpanel", x = 0, y = 0, image = "ui/hud_panel.png" },
		Text{ name = "moneylabel", x = 12, y = 12, w = 60, h = 20, label = "#Coins:",
			font = { "fonts/default.mvec", 16, kInk } },
		Text{ name = "mainmoney", x = 70, y = 12, w = 80, h = 20, label = "#0",
			font = { "fonts/default.mvec", 16, kInk } },
		HudButton( "hudmenu", 0, "Menu", function() OpenPauseMenu() end ),
		HudButton( "hudinventory", 1, "Bag", function() OpenInventory() end ),
		HudButton( "hudchores", 2, "Chores", function() OpenQuestTracker() end ),
		HudButton( "hudcraft", 3, "Craft", function() OpenCraft() end ),
		HudButton( "hudpet", 4, "Pet", function() OpenPetProfile() end ),
	},
	-- The pet's three skills and its collars.
	-- The panel is of the HUD's own size, so it lies behind all three meters and the collar slots.
	PetHud{ name = "pethud", x = 10, y = 500, w = 240, h = 96, meterspeed = 0.6,
		Bitmap{ name = "pethudback", x = 0, y = 0, image = "ui/pet_hud_panel.png" },
		PetMeter( "pet_dig", 6 ), PetMeter( "pet_climb", 30 ), PetMeter( "pet_energy", 54 ),
		PetLevel( "pet_dig_level", 6 ), PetLevel( "pet_climb_level", 30 ), PetLevel( "pet_energy_level", 54 ),
		CollarSlot( 1 ), CollarSlot( 2 ), CollarSlot( 3 ),
	},
	-- What the active quests still need, one quest at a time.
	QuestTicker{ name = "questticker", x = 10, y = 44, w = 300, h = 48, scroll = 0.6, cycle = 8,
		TickerPanel( "qtpanel0" ),
		TickerPanel( "qtpanel1" ),
		Button{ name = "quest_ticker_left", x = 0, y = 48, w = 24, h = 18, command = function() AdvanceQuestTicker( 0 ) end,
			Text{ name = "label", x = 0, y = 0, w = 24, h = 18, label = "#<", font = { "fonts/default.mvec", 14, kInk } } },
		Button{ name = "quest_ticker_right", x = 276, y = 48, w = 24, h = 18, command = function() AdvanceQuestTicker( 1 ) end,
			Text{ name = "label", x = 0, y = 0, w = 24, h = 18, label = "#>", font = { "fonts/default.mvec", 14, kInk } } },
	},
	-- The map takes its picture's size (190 x 95 in the meadow); a click walks the player there.
	MiniMap{ name = "minimap", x = 600, y = 500, w = 190, h = 95 },
	-- Shown by the game while a tutorial tip is up: the tip's tutorial is marked done and the next one starts.
	-- It stands under the medal bar, in the HUD's top strip where tips keep clear, beside the player's head in
	-- the middle of the screen rather than over it.
	Button{ name = "skiptutorial", x = 480, y = 52, w = 100, h = 32,
		graphics = { "ui/button_w100_normal.png", "ui/button_w100_down.png", "ui/button_w100_over.png" },
		sound = "sounds/click.ogg", command = function() SkipTutorial() end,
		Text{ name = "label", x = 0, y = 0, w = 100, h = 32, label = "tut_skip",
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },

	-- The medal's hover text has a rollover of its own: the world's rollover answers to what lies under the
	-- mouse in the village and would take the bubble back at the next move.
	RolloverWatcher{ name = "hudwatcher", x = 0, y = 0, w = 1, h = 1 },
	-- The chores towards the next progress medal: the meter fills as chores are done.
	ProgressBar{ name = "progressbar", x = 320, y = 4, w = 300, h = 44, meterspeed = 0.5,
		Bitmap{ name = "progressback", x = 0, y = 0, image = "ui/hud_panel.png" },
		MeterWindow{ name = "progressmeter", x = 44, y = 6, back = "ui/meter_back", front = "ui/meter_front",
			percent = 0, colors = { Color( 220, 90, 60 ), Color( 240, 200, 70 ), Color( 90, 190, 90 ) } },
		Text{ name = "progresstext", x = 44, y = 24, w = 200, h = 18, label = "#",
			font = { "fonts/default.mvec", 13, kInk } },
		Bitmap{ name = "progressicon", x = 6, y = 6, image = "ui/quest/medal_1_small.png" },
		RolloverWindow{ name = "progressiconrollover", x = 6, y = 6, w = 32, h = 32, text = "", watcher = "hudwatcher",
			position = "topcenter", positionoffsety = 4 },
	},
}()

-- The game window is open: the world finishes its entry (a teleport lands, the view finds the player). The
-- quests already under way come back into the ticker meanwhile; they are not news.
gEnteringLevel = true
if AttachToGame then
	AttachToGame()
end
gEnteringLevel = false

-- The villagers: a gift shows the friendship it earned, a new friendship level sparkles, and the player's
-- arrival and the villager's speech need nothing more from the dialog.
function OnNPCFed( name, x, y, points, like )
	local text = ( points >= 0 and "+" or "" ) .. points .. " friendship"
	local r, g, b = 255, 235, 170
	if like > 0 then r, g, b = 170, 255, 170 elseif like < 0 then r, g, b = 255, 170, 170 end
	FloatingText{ x = x, y = y - 120, vely = -20, text = text, font = "fonts/default.mvec", size = 16,
		r = r, g = g, b = b, life = 2, fade = 1, canstack = true }
end

-- A friendship grows as a chore is paid, under the reward dialog's pale card: its glints are blended.
function OnNPCFriendshipLevelUp( x, y )
	StartParticle{ file = "fx/panelsparkle.lua", x = x, y = y - 60, lifetime = 2 }
	PlaySound{ file = "chime" }
end

function OnArrivedAtNPC( x, y, name, result )
end

function OnNPCSpeechStart( name )
end
