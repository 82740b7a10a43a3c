-- The medals the game checks for by name: one number each (below the twelve the world checks), and the
-- test that tells whether one is earned. Read before any level, since loading a player sets his money.

kMedal_Entrepreneur = 1
kMedal_MasterCollarMaker = 2
kMedal_MasterTailor = 3
-- The villagers' friendship medals, checked after every change of a villager's friendship.
kMedal_Acquaintance = 4
kMedal_SocialButterfly = 5
kMedal_BFF = 6
-- The stable's medals: every species owned, a second pet, and a pet at the top of all its skills.
kMedal_Biologist = 7
kMedal_Eggie = 8
kMedal_PetTrainer = 9
-- Every chore of the glen done.
kMedal_DetailOriented = 10

local function Call( name, ... )
	local f = _G[ name ]
	return f ~= nil and f( ... )
end

local kEarned = {
	[ kMedal_Entrepreneur ] = function() return GetMoney() >= 500 end,
	[ kMedal_MasterCollarMaker ] = function() return HasAllRecipes( 0 ) and HasAllRecipes( 2 ) end,
	[ kMedal_MasterTailor ] = function() return HasAllRecipes( 1 ) and HasAllRecipes( 3 ) end,
	[ kMedal_Acquaintance ] = function() return Call( "AtLeastOneFriendshipLevelUp" ) end,
	[ kMedal_SocialButterfly ] = function() return ( Call( "NPCFriendshipPercent" ) or 0 ) >= 0.5 end,
	[ kMedal_BFF ] = function() return ( Call( "NPCFriendshipPercent" ) or 0 ) >= 1 end,
	[ kMedal_Biologist ] = function() return Call( "EveryPetOwned" ) end,
	[ kMedal_Eggie ] = function() return ( Call( "NumAvailablePets" ) or 0 ) > 1 end,
	[ kMedal_PetTrainer ] = function() return Call( "PetLevelMaxed" ) end,
	[ kMedal_DetailOriented ] = function()
		return Call( "NumIncompleteQuests" ) == 0 and ( Call( "NumCompleteQuests" ) or 0 ) > 0
	end,
}

-- Each medal is announced once per player: his own "medal_announced_%d" remembers it across restarts, so the
-- check the world makes at every level entry does not play an old announcement again. Numbers without a medal
-- are passed over.
function CheckForMedal( index )
	local earned = kEarned[ index ]
	if not earned then
		return
	end
	-- Before the game's dialog first defines the announcement there is nobody to tell: the medal waits for
	-- the check at the level's entry.
	local key = "medal_announced_" .. index
	if not AnnounceMedal or GetIntPreference( key, 0 ) == 1 or not earned() then
		return
	end
	SetIntPreference( key, 1, false )
	AnnounceMedal( GetString( "medal_check_" .. index ) )
end
