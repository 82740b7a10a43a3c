-- The tutorial's edge arrow for a target off screen: a short burst of cool glints that rush along the arrow's
-- aim, out toward where the player should walk.

pAge = Allocate( 1 )
SetNumParticles( 30 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 3 ) ) )
pScale:Init( fRange( 0.6, 0.9 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition - fTimeScale( dUp * 70 ) )
pColor:Anim( fHsl( fVec( 0.52, 0.9, 0.65, fFade( pAge, 0.3, 0.6, 0 ) ) ) )
Anim( fExpire( fLess( 0.6, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 40, seconds * 1000 ) )
end
