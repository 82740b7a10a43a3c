-- Sparkles over a light panel (the reward dialog, a friendship that grows while it shows): the glints of
-- sparkle.lua, blended in deep gold.
gSparkleOnPanel = true
dofile( "fx/sparkle.lua" )
gSparkleOnPanel = nil
