-- Sparkles over a light panel (the reward dialog, a friendship that grows while it shows): the rising glints of
-- sparkle.lua, blended in deep gold rather than added, which would wash out to white on the pale card.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
pHue = Allocate( 1 )
SetNumParticles( 160 )
SetTexture( "spark.png" )
SetBlendMode( kBlendNormal )

pPosition:Init( f2dRadius( fRange( 0, 28 ) ) )
pVelocity:Init( fRange( Vec2( -18, -75 ), Vec2( 18, -30 ) ) )
pScale:Init( fRange( 0.4, 1.1 ) )
pHue:Init( fRange( 0.08, 0.18 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pUp:Anim( f2dRotation( pAge * 4 ) )
pColor:Anim( fHsl( fVec( pHue + pAge * 0.1, 0.9, 0.45, fFade( pAge, 1, 1.3, 0 ) ) ) )
Anim( fExpire( fLess( 1.3, pAge ) ) )

-- Started with a lifetime, the effect stops emitting after it and ends once its last particle is gone;
-- without one (a title, a level decoration) it goes on until it is killed.
local life = GetFXSystemLife and GetFXSystemLife()
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if not life or elapsed < life then
		CreateParticles( rate( 70, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
